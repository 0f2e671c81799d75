// A WAV file of 16-bit mono samples, written as it grows: its header tells
// the true sizes after every append, so that whatever ends the process, what
// was written is a whole, valid file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zodaruv {

class WavFile {
 public:
  // Opens `path` for a new recording: a file there already is overwritten;
  // one that is not a regular file (a folder, a device, a pipe) is refused.
  // Where the file cannot be written, nullptr and why in `error`, with
  // nothing left behind: a file this call created is removed again.
  static std::unique_ptr<WavFile> Create(const std::string& path, int sample_rate, std::string& error);
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Adds the samples and updates the sizes; false, with why in Error(), once
  // a write has failed (the file stays valid with what it held before).
  bool Append(std::span<const std::int16_t> samples);
  const std::string& Error() const { return error_; }
  std::int64_t Samples() const { return samples_; }

 private:
  explicit WavFile(int fd) : fd_(fd) {}
  bool WriteSizes();

  int fd_;
  std::int64_t samples_ = 0;
  std::string error_;
};

}  // namespace zodaruv
