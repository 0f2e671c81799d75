// The DOS path resolver on arbitrary names, in a small folder tree the
// fuzzer makes once and runs in. What it finds is an entry that is there;
// a name on drive D: never leads out of the drive's folder; without a
// drive D: only names off the drive still resolve, and to the same entry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/graph/dos_path.h"

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

fs::path scratch;
fs::path drive;

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

void RemoveScratch() {
  std::error_code error;
  fs::remove_all(scratch, error);
}

// scratch/outside.txt, scratch/cwd/ (the current directory), scratch/drive/
// (drive D:) with the program's folder, two spellings of one folder, a file
// where a folder could be, an empty folder and a symlink loop.
void MakeTree() {
  std::string name = (fs::temp_directory_path() / "dos_path_fuzzer.XXXXXX").string();
  if (!mkdtemp(name.data())) std::abort();
  scratch = name;
  std::atexit(RemoveScratch);
  drive = scratch / "drive";
  Touch(scratch / "outside.txt");
  fs::create_directories(scratch / "cwd" / "sub");
  Touch(scratch / "cwd" / "LOCAL.TXT");
  Touch(scratch / "cwd" / "sub" / "Deep.dat");
  fs::create_directories(drive / "RUVIZUV" / "BGI");
  Touch(drive / "RUVIZUV" / "BGI" / "EGAVGA.BGI");
  Touch(drive / "RUVIZUV" / "BGI" / "TRIP.CHR");
  fs::create_directories(drive / "Mixed");
  fs::create_directories(drive / "mixed");
  Touch(drive / "Mixed" / "File.txt");
  Touch(drive / "mixed" / "file.TXT");
  Touch(drive / "notadir");
  fs::create_directories(drive / "empty");
  fs::create_symlink("loop", drive / "loop");
  fs::current_path(scratch / "cwd");
}

bool OnDrive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

bool Inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = (fs::current_path() / path).lexically_normal().lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zodaruv::MakeTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  if (size > 256) return 0;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto found = FindDosFile(name, drive);
  FUZZ_CHECK(found == FindDosFile(name, drive));
  const auto without_drive = FindDosFile(name, std::nullopt);
  if (OnDrive(name)) {
    FUZZ_CHECK(!without_drive);
  } else {
    FUZZ_CHECK(without_drive == found);
  }
  if (!found) return 0;
  std::error_code error;
  const fs::file_type type = fs::symlink_status(*found, error).type();
  FUZZ_CHECK(type != fs::file_type::not_found && type != fs::file_type::none);
  if (OnDrive(name)) FUZZ_CHECK(Inside(*found, drive));
  return 0;
}
