/*
 * Saves the picture as a 640x480 PNG of 16 colours. FrameIndices has FramePainter draw into an
 * off-screen 8-bit surface, so the file matches the window's own scaling, and reads the palette
 * indices back. SaveScreenshot does this before it creates a file, then claims a free name and
 * hands the open stream to WritePng. A file that could not be completed is removed again.
 */
#include "platform/backends/sdl_window/screenshot.h"

#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backends/sdl_window/frame_painter.h"
#include "platform/palette.h"

namespace zodaruv {
namespace {

// The picture as the window paints it into a 640x480 frame, one EGA colour
// index a pixel.
std::vector<std::uint8_t> FrameIndices(const std::uint8_t* dots, int width, int height) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 8, SDL_PIXELFORMAT_INDEX8), &SDL_FreeSurface);
  if (!surface) return {};
  std::array<SDL_Color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Entries past 15 repeat colour 0, so SDL's nearest match has no seventeenth colour to find.
    const Rgb& c = kEgaPalette[i < kEgaPalette.size() ? i : 0];
    colours[i] = SDL_Color{c.r, c.g, c.b, 255};
  }
  // Set before painting, because the painter maps its colours through this palette.
  SDL_SetPaletteColors(surface->format->palette, colours.data(), 0, static_cast<int>(colours.size()));
  FramePainter painter;
  painter.Paint(surface.get(), dots, width, height, 0, height - 1, true);
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(kFrameWidth * kFrameHeight));
  // Row by row, as the surface's pitch may be longer than its 640 pixels.
  for (int y = 0; y < kFrameHeight; ++y)
    std::memcpy(indices.data() + static_cast<std::size_t>(y) * kFrameWidth,
                static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                kFrameWidth);
  return indices;
}

// A 16-colour PNG of the indices; false, with png's complaint, on failure.
bool WritePng(std::FILE* file, const std::vector<std::uint8_t>& indices, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    error = "no memory for the picture";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in any png call below ends in this
  // branch. Both pointers are set before setjmp and left alone until the cleanup, so they still
  // hold after the jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "the picture could not be written";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kFrameWidth, kFrameHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (std::size_t i = 0; i < kEgaPalette.size(); ++i)
    palette[i] = png_color{kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  // A byte a pixel in, two pixels a byte in the file.
  png_set_packing(png);
  // Each row goes in as 640 bytes and is packed into 320.
  for (int y = 0; y < kFrameHeight; ++y) png_write_row(png, indices.data() + static_cast<std::size_t>(y) * kFrameWidth);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

SavedScreenshot SaveScreenshot(const std::filesystem::path& folder, const std::uint8_t* dots, int width, int height,
                               const std::tm& at) {
  SavedScreenshot result;
  const std::vector<std::uint8_t> indices = FrameIndices(dots, width, height);
  if (indices.empty()) {
    result.error = "no picture to save";
    return result;
  }
  char stamp[32];
  // A four-digit year makes 23 characters and the terminator, within the 32.
  std::strftime(stamp, sizeof stamp, "zodaruv-%Y%m%d-%H%M%S", &at);
  for (int n = 1; n <= 1000; ++n) {
    const std::filesystem::path path =
        folder / (std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".png");
    // Created here or not at all: a name that is taken, or a link planted
    // under it, is left alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      // Only a taken name is worth another try; other errors, such as a missing folder, end the
      // search.
      if (errno == EEXIST) continue;
      result.error = path.string() + ": " + std::strerror(errno);
      return result;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // ours to close.
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
      close(fd);
      unlink(path.c_str());
      result.error = path.string() + ": " + std::strerror(errno);
      return result;
    }
    const bool written = WritePng(file, indices, result.error);
    // Closed whether or not the writing succeeded. Buffered data is flushed here, so a full disk
    // may show only now.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
      // WritePng has already set its own message when it failed; errno is used only for a failed
      // close.
      if (written) result.error = path.string() + ": " + std::strerror(errno);
      unlink(path.c_str());
      return result;
    }
    // Set only once the file is complete, since an empty path tells the caller that nothing was
    // saved.
    result.path = path;
    return result;
  }
  result.error = "every name for this second is taken in " + folder.string();
  return result;
}

}  // namespace zodaruv
