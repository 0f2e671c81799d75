// Screenshots as the support tools read them: binary PPM, 8 bits a channel.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace zodaruv::testing {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The EGA colour of the pixel, or -1 off the image or for any other colour.
  int Colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    for (int i = 0; i < 16; ++i) {
      const Rgb& c = kEgaPalette[static_cast<std::size_t>(i)];
      if (p[0] == c.r && p[1] == c.g && p[2] == c.b) return i;
    }
    return -1;
  }
};

inline bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return false;
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return bool(in);
}

}  // namespace zodaruv::testing
