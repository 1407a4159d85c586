#include "host/files/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/testing/file_size_limit.h"
#include "host/testing/temp_dir.h"

namespace host {
namespace {

using host_testing::ReadFile;
using host_testing::WriteFile;

class OutputFileTest : public ::testing::Test {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // Writes text to path through an OutputFile; false with the reason.
  static bool Write(const std::string& path, const std::string& text, std::string* error) {
    OutputFile file;
    if (!file.Open(path, error)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
      *error = "short write";
      return false;
    }
    return file.Commit(error);
  }

  host_testing::TempDir dir_;
};

TEST_F(OutputFileTest, NewAndReplacedFilesAreWrittenWhole) {
  const std::string path = dir_.File("out.json");
  std::string error;
  ASSERT_TRUE(Write(path, "first", &error)) << error;
  EXPECT_EQ(ReadFile(path), "first");
  // A shorter text over a longer one leaves nothing of the old one.
  ASSERT_TRUE(Write(path, "2", &error)) << error;
  EXPECT_EQ(ReadFile(path), "2");
  EXPECT_EQ(Names(), std::set<std::string>{"out.json"});
}

// A file that holds the bytes already stays as it is, with a new
// modification time.
TEST_F(OutputFileTest, SameBytesKeepTheFileWithANewTime) {
  const std::string path = dir_.File("plot.png");
  WriteFile(path, "same bytes");
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  std::string error;
  ASSERT_TRUE(Write(path, "same bytes", &error)) << error;
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_GT(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(ReadFile(path), "same bytes");
  // Other bytes of the same length replace it (a new file while the old
  // one still stands), and so does a text that is only its beginning.
  ASSERT_TRUE(Write(path, "SAME BYTES", &error)) << error;
  EXPECT_EQ(ReadFile(path), "SAME BYTES");
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  ASSERT_TRUE(Write(path, "SAME", &error)) << error;
  EXPECT_EQ(ReadFile(path), "SAME");
  EXPECT_EQ(Names(), std::set<std::string>{"plot.png"});
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions) {
  const std::string path = dir_.File("private.png");
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(Write(path, "new", &error)) << error;
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(OutputFileTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  WriteFile(dir_.File("target"), "old");
  std::filesystem::create_symlink("target", dir_.File("link"));
  std::string error;
  ASSERT_TRUE(Write(dir_.File("link"), "new", &error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link")));
  EXPECT_EQ(ReadFile(dir_.File("target")), "new");
  // A link to a file yet to be made makes the file.
  std::filesystem::create_symlink("later", dir_.File("ahead"));
  ASSERT_TRUE(Write(dir_.File("ahead"), "made", &error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("ahead")));
  EXPECT_EQ(ReadFile(dir_.File("later")), "made");
  EXPECT_EQ(Names(), (std::set<std::string>{"ahead", "later", "link", "target"}));
}

TEST_F(OutputFileTest, ADeviceIsWrittenAsItStands) {
  std::string error;
  ASSERT_TRUE(Write("/dev/null", "bytes", &error)) << error;
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(Write("/dev/full", std::string(10000, 'x'), &error));
}

TEST_F(OutputFileTest, WhatCannotBeOpenedSaysWhy) {
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir_.File("no/such/folder.png"), "No such file or directory"},
      {dir_.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.Open(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.reason) << c.path;
  }
  EXPECT_TRUE(Names().empty());
}

// Whether the write fails while the bytes go out, when the last of them are
// flushed at the commit, or the file is never committed, the path is left
// as it was and the temporary file is gone.
TEST_F(OutputFileTest, AFailedWriteLeavesThePathAsItWas) {
  const std::string path = dir_.File("page.png");
  for (bool existing : {false, true}) {
    std::filesystem::remove(path);
    if (existing) WriteFile(path, "before");
    const std::set<std::string> before = Names();
    for (std::size_t size : {std::size_t{100000}, std::size_t{2000}}) {
      std::string error;
      bool written;
      {
        host_testing::FileSizeLimit limit(1000);
        written = Write(path, std::string(size, 'x'), &error);
      }
      EXPECT_FALSE(written) << size;
      EXPECT_EQ(Names(), before) << size;
      if (existing) {
        EXPECT_EQ(ReadFile(path), "before") << size;
      }
    }
    {
      OutputFile abandoned;
      std::string error;
      ASSERT_TRUE(abandoned.Open(path, &error)) << error;
      std::fputs("half", abandoned.stream());
    }
    EXPECT_EQ(Names(), before);
    if (existing) {
      EXPECT_EQ(ReadFile(path), "before");
    }
  }
}

TEST_F(OutputFileTest, CommitReportsTheReason) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(dir_.File("big"), &error)) << error;
  std::fputs(std::string(2000, 'x').c_str(), file.stream());  // stays in the buffer
  host_testing::FileSizeLimit limit(1000);
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(error, "File too large");
}

}  // namespace
}  // namespace host
