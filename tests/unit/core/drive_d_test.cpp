/*
 * Checks where the data of drive D: is looked for and how the search ends. DriveDCandidates turns
 * the program's folder into an ordered list, SearchDriveD goes through such a list and reports the
 * folder found with those it looked in, and DriveDMissingNote words a search that found nothing.
 * The list tests compare paths alone; the layout test builds real folders under a scratch root
 * made afresh for each test.
 */
#include "platform/drive_d.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

class DriveDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart; a leftover folder under a reused
    // id is emptied first.
    root_ = fs::temp_directory_path() / ("drive_d_test." + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(DriveDTest, BesideTheProgramThenWhereInstalledThenRelativeToTheProgram) {
  const fs::path installed = ZODARUV_INSTALLED_DRIVE_D;
  const fs::path exe_dir = "/opt/elsewhere/games";
  // Order counts here, and paths compare element by element, so ".." must be folded;
  // lexically_normal does that without needing the folder to exist.
  const std::vector<fs::path> expected = {
      "/opt/elsewhere/games/drive-d",
      installed,
      (exe_dir / ZODARUV_DRIVE_D_FROM_BINDIR).lexically_normal(),
      "/opt/elsewhere/share/zodaruv/drive-d",
  };
  EXPECT_EQ(DriveDCandidates(exe_dir), expected);
}

TEST_F(DriveDTest, FromWhereItWasInstalledTheInstalledFolderIsSearchedOnce) {
  const fs::path installed = ZODARUV_INSTALLED_DRIVE_D;
  const std::vector<fs::path> candidates = DriveDCandidates(ZODARUV_INSTALLED_BINDIR);
  // One occurrence, and at index 1, means the later duplicate is the one dropped.
  EXPECT_EQ(std::count(candidates.begin(), candidates.end(), installed), 1);
  ASSERT_GE(candidates.size(), 2u);
  EXPECT_EQ(candidates[1], installed);
}

TEST_F(DriveDTest, LayoutsFindTheirDataAndTheSearchStopsThere) {
  struct Case {
    const char* name;
    const char* data;   // folder made under the root, or a file when it ends in "!"
    const char* found;  // under the root; nullptr: none
    // Counts the matching folder too: a hit on the third candidate gives 3, while 4 means the last
    // matched or none did.
    std::size_t searched;
  };
  const Case cases[] = {
      {"build tree", "games/drive-d", "games/drive-d", 1},
      {"an install moved as a whole", "share/games/zodaruv/drive-d", "share/games/zodaruv/drive-d", 3},
      {"the older share/zodaruv layout", "share/zodaruv/drive-d", "share/zodaruv/drive-d", 4},
      {"a file named drive-d is no drive", "games/drive-d!", nullptr, 4},
      {"nothing there", "share/games/other", nullptr, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    std::string data = c.data;
    if (data.back() == '!') {
      data.pop_back();
      fs::create_directories((root_ / data).parent_path());
      std::ofstream(root_ / data) << "x";
    } else {
      fs::create_directories(root_ / data);
    }
    // The program's folder is only named: the "share" cases never create "games".
    std::vector<fs::path> candidates = DriveDCandidates(root_ / "games");
    // The compiled-in folder is this machine's, not the test's: looked in
    // but absent here.
    candidates[1] = root_ / "not-installed";
    const DriveDSearch search = SearchDriveD(candidates);
    if (c.found) {
      ASSERT_TRUE(search.found);
      EXPECT_EQ(*search.found, (root_ / c.found).lexically_normal());
    } else {
      EXPECT_FALSE(search.found);
    }
    EXPECT_EQ(search.searched.size(), c.searched);
  }
}

TEST_F(DriveDTest, TheNoteNamesEveryFolderSearchedOnOneLine) {
  const DriveDSearch search = SearchDriveD({root_ / "a", root_ / "b c"});
  ASSERT_FALSE(search.found);
  EXPECT_EQ(DriveDMissingNote(search), "zodaruv: drive D: with the graphics driver and fonts not found; searched " +
                                           (root_ / "a").string() + ", " + (root_ / "b c").string() + "\n");
}

}  // namespace
}  // namespace zodaruv
