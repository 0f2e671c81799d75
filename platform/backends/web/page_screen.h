// The page's canvas: shows pictures of colour indices, text mode or
// graphics, each at the size it has.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zodaruv {

class PageScreen {
 public:
  // indices: width x height colour indices 0-15, row by row.
  void Show(std::span<const std::uint8_t> indices, int width, int height);

 private:
  std::vector<std::uint32_t> rgba_;
};

}  // namespace zodaruv
