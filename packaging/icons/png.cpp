/*
 * Builds PNG files in memory: the signature, then a run of chunks, each with its length and
 * checksum. Both encoders share the header, row packing and chunk writing, and differ in how a
 * pixel is stored: three colour bytes, or half a byte pointing into a palette chunk.
 */
#include "packaging/icons/png.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace zodaruv::icons {
namespace {

// Most significant byte first, as PNG requires: 300 becomes 0, 0, 1, 44.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and the data, not the length.
  PutU32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

std::vector<std::uint8_t> Header(int width, int height, std::uint8_t bits, std::uint8_t colour_type) {
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {bits, colour_type, 0, 0, 0});  // deflate, no filter choice, no interlace
  return header;
}

// The rows, each preceded by its filter type, 0 (none), deflated.
std::vector<std::uint8_t> PackedRows(const std::uint8_t* rows, int height, std::size_t row_bytes) {
  // Grows to height * (row_bytes + 1) bytes: a 32-pixel square RGB icon takes 32 * 97 = 3104.
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rows + y * row_bytes, rows + (y + 1) * row_bytes);
  }
  // The bound covers the worst case, so the output buffer cannot be too small. compress2 takes
  // packed_size as the capacity and overwrites it with the length used, to which the vector is
  // then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("cannot compress the picture");
  packed.resize(packed_size);
  return packed;
}

const std::vector<std::uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
  std::vector<std::uint8_t> out = kSignature;
  PutChunk(out, "IHDR", Header(image.width, image.height, 8, 2));  // 8 bits, RGB
  PutChunk(out, "IDAT", PackedRows(image.rgb.data(), image.height, static_cast<std::size_t>(image.width) * 3));
  PutChunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb, 16> palette) {
  std::vector<std::uint8_t> out = kSignature;
  PutChunk(out, "IHDR", Header(image.width, image.height, 4, 3));  // 4 bits, palette
  std::vector<std::uint8_t> colours;
  for (const Rgb& c : palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  // The palette has to come before the IDAT chunk that refers to it.
  PutChunk(out, "PLTE", colours);
  // Two pixels a byte, the left one in the high half; a row ends on a byte.
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) + 1) / 2;
  // Zeroed because the pixels are ORed in; with an odd width the last low half stays 0.
  std::vector<std::uint8_t> rows(row_bytes * image.height, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The mask keeps an index from spilling into its neighbour's half: 10 then 15 pack to 0xAF.
      const std::uint8_t index = image.indices[static_cast<std::size_t>(y) * image.width + x] & 15;
      rows[y * row_bytes + x / 2] |= x % 2 ? index : static_cast<std::uint8_t>(index << 4);
    }
  PutChunk(out, "IDAT", PackedRows(rows.data(), image.height, row_bytes));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace zodaruv::icons
