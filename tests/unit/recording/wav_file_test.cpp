#include "platform/backends/recording/wav_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/unit/recording/wav_reader.h"

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

class WavFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/wav_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Whatever ends the process between two appends, the file holds a valid
// header for what it has: the sizes are right after each one.
TEST_F(WavFileTest, IsAValidFileAfterEveryAppend) {
  const fs::path path = dir_ / "a.wav";
  std::string error;
  auto file = WavFile::Create(path, 48000, error);
  ASSERT_NE(file, nullptr) << error;
  ReadWav wav = ReadWavFile(path);
  EXPECT_TRUE(wav.valid);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_TRUE(wav.samples.empty());
  std::vector<std::int16_t> block(3000);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 7 - 10000);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(file->Append(block));
    wav = ReadWavFile(path);
    ASSERT_TRUE(wav.valid) << "after append " << n;
    ASSERT_EQ(wav.samples.size(), block.size() * n);
    EXPECT_FLOAT_EQ(wav.samples.back(), block.back() / 32768.0f);
    EXPECT_FLOAT_EQ(wav.samples[block.size() * (n - 1)], block.front() / 32768.0f);
  }
  EXPECT_EQ(file->Samples(), 9000);
}

TEST_F(WavFileTest, AnOldFileIsOverwritten) {
  const fs::path path = dir_ / "old.wav";
  std::ofstream(path) << std::string(100000, 'x');
  std::string error;
  auto file = WavFile::Create(path, 48000, error);
  ASSERT_NE(file, nullptr) << error;
  const std::int16_t one[] = {1234};
  ASSERT_TRUE(file->Append(one));
  const ReadWav wav = ReadWavFile(path);
  EXPECT_TRUE(wav.valid);
  EXPECT_EQ(wav.samples.size(), 1u);
  EXPECT_EQ(fs::file_size(path), 46u);
}

// Refused with the reason, and nothing left that was not there: no file in
// a folder, a pipe not waited on, a folder or a pipe there left as it was.
TEST_F(WavFileTest, APlaceThatCannotBeWrittenIsRefusedAndNothingIsLeft) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    const char* why;
  };
  const Case cases[] = {
      {dir_ / "missing" / "a.wav", "No such file or directory"},
      {dir_ / "folder", "Is a directory"},
      {dir_ / "pipe", "No such device or address"},  // no reader: not waited for
      {"/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(WavFile::Create(c.path, 48000, error), nullptr);
    EXPECT_EQ(error, c.why);
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  if (geteuid() != 0) {  // root writes anywhere
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_EQ(WavFile::Create(dir_ / "locked" / "a.wav", 48000, error), nullptr);
    EXPECT_EQ(error, "Permission denied");
    EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
  }
}

}  // namespace
}  // namespace zodaruv
