// The driver file reader on arbitrary bytes. The format has exactly one
// spelling for each driver, so whatever the reader accepts must write back
// to the very bytes it was read from, and hold only what the format allows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/graph/driver_file.h"
#include "platform/graph/file_formats.h"
#include "platform/tools/tool_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  using namespace zodaruv::graph_files;
  const auto driver = ParseDriverFile(std::span(data, size));
  if (!driver) return 0;

  FUZZ_CHECK(!driver->family.empty() && driver->family.size() <= kMaxFamilyName);
  for (char ch : driver->family) FUZZ_CHECK(ch >= 'A' && ch <= 'Z');
  FUZZ_CHECK(!driver->modes.empty() && driver->modes.size() <= kMaxModes);
  for (const DriverMode& mode : driver->modes) {
    const DriverMode* found = driver->Find(mode.adapter, mode.number);
    FUZZ_CHECK(found && found->adapter == mode.adapter && found->number == mode.number);
  }

  tools::Bytes out;
  out.Raw(kDriverMagic, sizeof kDriverMagic);
  out.U16(kDriverVersion);
  out.U8(static_cast<int>(driver->family.size()));
  out.Raw(driver->family.data(), driver->family.size());
  out.U8(static_cast<int>(driver->modes.size()));
  for (const DriverMode& mode : driver->modes) {
    out.U8(mode.adapter);
    out.U8(mode.number);
    out.U16(mode.width);
    out.U16(mode.height);
    out.U16(mode.colours);
  }
  FUZZ_CHECK(out.data.size() == size && std::equal(out.data.begin(), out.data.end(), data));
  return 0;
}
