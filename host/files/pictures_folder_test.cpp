/*
 * Tests the choice of the pictures folder at three levels. The first test feeds texts straight to
 * the parser, the second hands made-up UserFolders values to NumberedFileFolder over a small tree
 * of real folders, and the third lets ReadUserFolders look at the real process. Only the third
 * changes HOME and the current folder, which the whole test process shares, so it saves both first
 * and puts them back at the end.
 */
#include "host/files/pictures_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/testing/temp_dir.h"

namespace host {
namespace {

TEST(PicturesFolderTest, UserDirsLinesAreReadByTheFilesRules) {
  struct Case {
    const char* text;
    std::optional<std::string> folder;
  };
  // Each text is parsed with /home/me as the home folder. A nullopt here means that no line set
  // the folder, which is not equal to an optional holding an empty string.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/me/Pictures"},
      {"XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
      // As xdg-user-dirs-update writes it, among the other folders.
      {"# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/me/Bilder"},
      {"  XDG_PICTURES_DIR = \"$HOME/Pictures\"  # mine\n", "/home/me/Pictures"},
      {"\tXDG_PICTURES_DIR=\"$HOME/My Pictures\"", "/home/me/My Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\\\\c\"", "/home/me/a\"b\\c"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/me"},
      {"XDG_PICTURES_DIR=\"$HOME/\"", "/home/me/"},
      // The last line counts, as when the shell reads the file.
      {"XDG_PICTURES_DIR=\"$HOME/one\"\nXDG_PICTURES_DIR=\"/two\"\n", "/two"},
      {"XDG_PICTURES_DIR=\"/two\"\r\n", "/two"},
      // Nothing the file's rules allow.
      {"", std::nullopt},
      {"# XDG_PICTURES_DIR=\"$HOME/Pictures\"", std::nullopt},
      {"XDG_PICTURES_DIR=$HOME/Pictures", std::nullopt},
      {"XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},
      {"XDG_PICTURES_DIR=\"~/Pictures\"", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEPictures\"", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/Pictures", std::nullopt},
      {"XDG_PICTURES_DIRS=\"/x\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", std::nullopt},
      {"export XDG_PICTURES_DIR=\"/x\"", std::nullopt},
      // A bad line leaves the good one before it.
      {"XDG_PICTURES_DIR=\"/good\"\nXDG_PICTURES_DIR=bad\n", "/good"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturesFolderInUserDirs(c.text, "/home/me"), c.folder) << c.text;
  }
}

TEST(PicturesFolderTest, OnlyARunInTheHomeFolderSavesToThePicturesFolder) {
  host_testing::TempDir dir;
  const std::string home = dir.File("home");
  // mkdir makes one level at a time, so home has to exist before the folders in it.
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((home + "/.config").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((home + "/Bilder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((home + "/Photos").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("config").c_str(), 0755), 0);
  host_testing::WriteFile(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  // This file names Photos while the one under .config names Bilder, so the result shows which of
  // the two was read.
  host_testing::WriteFile(dir.File("config/user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
  host_testing::WriteFile(dir.File("gone.dirs"), "XDG_PICTURES_DIR=\"$HOME/Missing\"\n");

  struct Case {
    const char* name;
    UserFolders folders;
    std::string folder;
  };
  // Nothing is created at the path "none", so reading user-dirs.dirs there fails and the variable
  // decides. The variable is set to the temporary folder itself, which exists and differs from
  // both Bilder and Photos.
  const Case cases[] = {
      {"elsewhere", {home, "", "", false}, ""},
      {"at home", {home, "", "", true}, home + "/Bilder/"},
      {"another config folder", {home, dir.File("config"), "", true}, home + "/Photos/"},
      {"a relative config folder counts for none", {home, "config", "", true}, home + "/Bilder/"},
      {"the file wins over the variable", {home, "", dir.path(), true}, home + "/Bilder/"},
      {"without the file, the variable",
       {home, dir.File("none"), dir.path(), true},
       dir.path() + "/"},
      {"without either, home itself", {home, dir.File("none"), "", true}, ""},
      {"a pictures folder not made yet", {home, dir.File("none"), home + "/Missing", true}, ""},
      {"no home", {"", "", "", true}, ""},
  };
  for (const Case& c : cases) {
    // The case's name is printed on a failure, as the folders alone would not tell which rule
    // broke.
    EXPECT_EQ(NumberedFileFolder(c.folders), c.folder) << c.name;
  }
}

TEST(PicturesFolderTest, TheHomeFolderIsKnownByAnyName) {
  host_testing::TempDir dir;
  char here[4096];
  // The absolute path is taken before the chdir below, so that the way back does not depend on
  // where the test stands.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  const char* homeBefore = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string home = homeBefore != nullptr ? homeBefore : "";
  // The link stands in the temporary folder and leads to that same folder. So "link" is another
  // name for home, while "link/.." follows the link first and ends in the parent of the temporary
  // folder, which is not home.
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  struct Case {
    std::string home;
    bool isHome;
  };
  const Case cases[] = {
      {dir.path(), true},
      {dir.path() + "/", true},
      {dir.File("link"), true},
      {dir.File("link") + "/..", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::setenv("HOME", c.home.c_str(), 1), 0);
    EXPECT_EQ(ReadUserFolders().currentIsHome, c.isHome) << c.home;
  }
  ::setenv("HOME", home.c_str(), 1);
  // Leaves the temporary folder before dir goes out of scope.
  ASSERT_EQ(::chdir(here), 0);
}

}  // namespace
}  // namespace host
