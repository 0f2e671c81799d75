// What the speaker has counted, in one snapshot, for figures.
#pragma once

#include <string>

namespace zodaruv {

struct SpeakerStats {
  std::string output;            // the output playing now; empty: none
  int outputs_opened = 0;        // since the start, the first one included
  int outputs_lost = 0;          // failed while playing
  int changes_late = 0;          // came after their place in the stream
  int server_ran_empty = 0;      // by the output playing now
  int server_buffer_frames = 0;  // waiting at its server now; 0 off a server
};

}  // namespace zodaruv
