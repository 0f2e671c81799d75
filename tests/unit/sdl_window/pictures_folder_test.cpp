/*
 * Checks how PicturesFolder() chooses a folder by surrounding it with a made-up world under one
 * temporary root: HOME and PATH point into it and the process works from a third folder inside it.
 * One test goes through a table of answers from a fake xdg-user-dir, the other times a script that
 * hangs. SetUp changes state of the whole process, which TearDown puts back before the root is
 * deleted, so these tests must not share a process with others running at the same time.
 */
#include "platform/backends/sdl_window/pictures_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

// A home, a current folder and an xdg-user-dir of the test's own on PATH.
class PicturesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/pictures_folder_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "here");
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    saved_cwd_ = fs::current_path();
    // With only this folder on PATH the system's own xdg-user-dir cannot answer. The scripts can
    // therefore use only what the shell has built in, or full paths.
    setenv("PATH", (root_ / "bin").c_str(), 1);
    setenv("HOME", (root_ / "home").c_str(), 1);
    fs::current_path(root_ / "here");
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    setenv("HOME", saved_home_.c_str(), 1);
    // Step out of the folder before it is deleted.
    fs::current_path(saved_cwd_);
    fs::remove_all(root_);
  }
  // xdg-user-dir as a script with this body.
  void XdgUserDir(const std::string& body) {
    const fs::path script = root_ / "bin" / "xdg-user-dir";
    // The temporary stream closes at the end of the statement, so the script is complete before
    // anything runs it.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    chmod(script.c_str(), 0755);
  }
  fs::path root_;
  std::string saved_path_, saved_home_;
  fs::path saved_cwd_;
};

TEST_F(PicturesFolderTest, TheDesktopsFolderThenPicturesInTheHomeThenTheCurrentFolder) {
  fs::create_directories(root_ / "home" / "Bilder");
  const fs::path bilder = root_ / "home" / "Bilder", pictures = root_ / "home" / "Pictures", here = root_ / "here";
  struct {
    const char* script;  // nullptr: no xdg-user-dir at all
    bool home_pictures;
    fs::path want;
  } const cases[] = {
      {"[ \"$1\" = PICTURES ] && echo \"$HOME/Bilder\"", false, bilder},
      {"[ \"$1\" = PICTURES ] && echo \"$HOME/Bilder\"", true, bilder},
      // Never set up: xdg-user-dir answers the home itself.
      {"echo \"$HOME\"", true, pictures},
      {"echo \"$HOME/\"", false, here},
      // Answers that are not one existing folder's absolute path.
      {"echo \"$HOME/Nowhere\"", true, pictures},
      {"echo home/Bilder", true, pictures},
      {"printf '%s\\n%s\\n' \"$HOME/Bilder\" /etc", true, pictures},
      {"echo \"$HOME/Bilder\"; exit 1", true, pictures},
      {"echo \"$HOME/Bilder/zodaruv.png\"", false, here},
      {nullptr, true, pictures},
      {nullptr, false, here},
  };
  // A row starts without the script and the folder of the row before. As an example, "$HOME/" with
  // its trailing slash still counts as the home itself, and with no Pictures there the current
  // folder is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "(none)");
    fs::remove(root_ / "bin" / "xdg-user-dir");
    if (c.script) XdgUserDir(c.script);
    // Only removes an empty folder, which is all that this test puts there; a missing one is no
    // error.
    fs::remove(pictures);
    if (c.home_pictures) fs::create_directories(pictures);
    EXPECT_EQ(PicturesFolder(), c.want);
  }
}

TEST_F(PicturesFolderTest, AnXdgUserDirThatHangsIsGivenUpAfterAMoment) {
  // exec turns the shell into the sleep, so the process started is itself the one that hangs.
  XdgUserDir("exec /bin/sleep 30");
  fs::create_directories(root_ / "home" / "Pictures");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PicturesFolder(), root_ / "home" / "Pictures");
  // Far below the 30 seconds of the sleep, so waiting for the script to end would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace zodaruv
