// Builds the driver file from its text description:
//   family NAME
//   mode ADAPTER NUMBER WIDTH HEIGHT COLOURS
// with "#" starting a comment line.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/graph/file_formats.h"
#include "platform/tools/tool_output.h"

using namespace zodaruv;
using namespace zodaruv::tools;

// The modes gather in a buffer of their own while the description is read, because the header
// written ahead of them needs the family name and the mode count, and those are known for certain
// only at its end.
int main(int argc, char** argv) {
  if (argc != 3) Die("usage: make_driver DESCRIPTION OUTPUT");
  std::ifstream in(argv[1]);
  if (!in) Die(std::string("cannot read ") + argv[1]);
  std::string family;
  Bytes modes;
  int mode_count = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string keyword;
    // A blank line yields no word and is skipped like a comment; the test is on the first word, so
    // either may be indented.
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "family") {
      // A later family line replaces the name.
      words >> family;
    } else if (keyword == "mode") {
      int adapter, mode, width, height, colours;
      // All five numbers must parse; words after them are ignored.
      if (!(words >> adapter >> mode >> width >> height >> colours)) Die("bad mode line " + std::to_string(number));
      modes.U8(adapter);
      modes.U8(mode);
      modes.U16(width);
      modes.U16(height);
      modes.U16(colours);
      ++mode_count;
    } else {
      Die("unknown line " + std::to_string(number));
    }
  }
  // Checked before WriteFile, so a bad description reaches no output.
  if (family.empty() || family.size() > graph_files::kMaxFamilyName) Die("bad family name");
  if (mode_count == 0 || mode_count > static_cast<int>(graph_files::kMaxModes)) Die("bad number of modes");
  Bytes out;
  out.Raw(graph_files::kDriverMagic, sizeof graph_files::kDriverMagic);
  out.U16(graph_files::kDriverVersion);
  out.U8(static_cast<int>(family.size()));
  out.Raw(family.data(), family.size());
  out.U8(mode_count);
  out.Raw(modes.data.data(), modes.data.size());
  if (!WriteFile(argv[2], out.data)) Die(std::string("cannot write ") + argv[2]);
}
