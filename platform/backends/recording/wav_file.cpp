#include "platform/backends/recording/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zodaruv {
namespace {

constexpr int kHeaderBytes = 44;
// A RIFF chunk's size is 32 bits: past this many samples the sizes would wrap.
constexpr std::int64_t kMaxSamples = (0xFFFFFFFFLL - kHeaderBytes) / 2;

void PutU16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* at, std::uint32_t v) {
  PutU16(at, v & 0xFFFF);
  PutU16(at + 2, v >> 16);
}

std::array<std::uint8_t, kHeaderBytes> Header(int sample_rate) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutU32(&h[4], kHeaderBytes - 8);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutU32(&h[16], 16);  // the format chunk's size
  PutU16(&h[20], 1);   // integer PCM
  PutU16(&h[22], 1);   // mono
  PutU32(&h[24], static_cast<std::uint32_t>(sample_rate));
  PutU32(&h[28], static_cast<std::uint32_t>(sample_rate) * 2);  // bytes a second
  PutU16(&h[32], 2);                                            // bytes a frame
  PutU16(&h[34], 16);                                           // bits a sample
  std::memcpy(&h[36], "data", 4);
  PutU32(&h[40], 0);
  return h;
}

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t at) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

std::unique_ptr<WavFile> WavFile::Create(const std::string& path, int sample_rate, std::string& error) {
  // Created here only if there was nothing: what this call made it removes
  // when it gives up. O_NONBLOCK: a pipe with no reader must not hang us.
  bool created = true;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  const auto give_up = [&](const std::string& why) -> std::unique_ptr<WavFile> {
    error = why;
    close(fd);
    if (created) unlink(path.c_str());
    return nullptr;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return give_up(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return give_up("not a regular file");
  // Only now that it is known to be a file we may write: the old contents go.
  if (ftruncate(fd, 0) != 0) return give_up(std::strerror(errno));
  const auto header = Header(sample_rate);
  if (!WriteAllAt(fd, header.data(), header.size(), 0)) return give_up(errno ? std::strerror(errno) : "short write");
  return std::unique_ptr<WavFile>(new WavFile(fd));
}

WavFile::~WavFile() { close(fd_); }

bool WavFile::Append(std::span<const std::int16_t> samples) {
  if (!error_.empty()) return false;
  if (samples.empty()) return true;
  if (samples_ + static_cast<std::int64_t>(samples.size()) > kMaxSamples) {
    error_ = "the file reached the largest size a WAV file can have";
    return false;
  }
  // Little-endian on the disk whatever the machine.
  std::array<std::uint8_t, 4096> bytes;
  std::size_t done = 0;
  while (done < samples.size()) {
    const std::size_t n = std::min(samples.size() - done, bytes.size() / 2);
    for (std::size_t i = 0; i < n; ++i) PutU16(&bytes[i * 2], static_cast<std::uint16_t>(samples[done + i]));
    // The data first, the sizes after: a file cut in between is still valid,
    // its header telling a little less than it holds.
    if (!WriteAllAt(fd_, bytes.data(), n * 2, kHeaderBytes + samples_ * 2)) {
      error_ = errno ? std::strerror(errno) : "short write";
      const std::string why = error_;
      WriteSizes();  // for what did go in
      error_ = why;
      return false;
    }
    samples_ += static_cast<std::int64_t>(n);
    done += n;
  }
  return WriteSizes();
}

bool WavFile::WriteSizes() {
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * 2);
  std::uint8_t riff[4], data[4];
  PutU32(riff, data_bytes + kHeaderBytes - 8);
  PutU32(data, data_bytes);
  if (!WriteAllAt(fd_, data, 4, 40) || !WriteAllAt(fd_, riff, 4, 4)) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zodaruv
