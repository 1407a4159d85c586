/*
 * Checks the numbering against real files in a temporary folder: gaps are filled first, and a
 * missing folder is reported.
 */
#include "host/files/numbered_file.h"

#include <gtest/gtest.h>

#include "host/testing/temp_dir.h"

namespace host {
namespace {

// The first free number is taken, and other files are left alone.
TEST(NumberedFileTest, TakesTheFirstFreeNumber) {
  host_testing::TempDir dir;
  host_testing::WriteFile(dir.File("shot-2.png"), "mine");
  std::string error;
  EXPECT_EQ(ReserveNumberedFile(dir.File("shot"), "png", &error), dir.File("shot-1.png"));
  // The call before left shot-1.png on disk and shot-2.png was there already, so 3 is next.
  EXPECT_EQ(ReserveNumberedFile(dir.File("shot"), "png", &error), dir.File("shot-3.png"));
  EXPECT_EQ(host_testing::ReadFile(dir.File("shot-2.png")), "mine");
  EXPECT_TRUE(host_testing::FileExists(dir.File("shot-1.png")));
}

TEST(NumberedFileTest, AFolderThatCannotBeWrittenIsAnError) {
  host_testing::TempDir dir;
  std::string error;
  EXPECT_EQ(ReserveNumberedFile(dir.File("missing/shot"), "png", &error), "");
  // The reason names number 1, as the search stops at the first such failure.
  EXPECT_NE(error.find("missing/shot-1.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
