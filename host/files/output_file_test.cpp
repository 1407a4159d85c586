#include "host/files/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>

#include "host/testing/file_size_limit.h"
#include "host/testing/temp_dir.h"
#include "host/testing/unprivileged.h"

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

// A name that stands for one of the process's descriptors is written
// through it, at its offset: a file opened for appending keeps what it
// held, and one shared with others gets the bytes where they stand, as a
// shell redirection writes them.
TEST_F(OutputFileTest, ADescriptorsNameIsWrittenThroughIt) {
  struct Case {
    std::string name;  // %d for the descriptor
    int flags;
  };
  const Case cases[] = {
      {"/proc/self/fd/%d", O_WRONLY | O_APPEND},
      {"/dev/fd/%d", O_WRONLY | O_APPEND},
      {"/proc/" + std::to_string(::getpid()) + "/fd/%d", O_WRONLY},
      {"link-to-fd", O_WRONLY},
  };
  for (const Case& c : cases) {
    const std::string log = dir_.File("log");
    WriteFile(log, "keep\n");
    const int fd = ::open(log.c_str(), c.flags);
    ASSERT_GE(fd, 0);
    if (!(c.flags & O_APPEND)) {
      ASSERT_EQ(::lseek(fd, 0, SEEK_END), 5);
    }
    std::string name = c.name;
    if (name == "link-to-fd") {
      std::filesystem::remove(dir_.File(name));
      std::filesystem::create_symlink("/dev/fd/" + std::to_string(fd), dir_.File(name));
      name = dir_.File(name);
    } else {
      name.replace(name.find("%d"), 2, std::to_string(fd));
    }
    std::string error;
    ASSERT_TRUE(Write(name, "dump\n", &error)) << name << ": " << error;
    ASSERT_EQ(::write(fd, "after\n", 6), 6);
    ::close(fd);
    EXPECT_EQ(ReadFile(log), "keep\ndump\nafter\n") << c.name;
  }
  std::string error;
  EXPECT_FALSE(Write("/dev/fd/999", "x", &error));
  EXPECT_EQ(error, "Bad file descriptor");
  EXPECT_EQ(Names(), (std::set<std::string>{"link-to-fd", "log"}));
}

// Only a file the user may write is written, as cp writes only those: one
// without write permission is refused even in a folder that would let it
// be replaced, and one in a folder that takes no new files is written in
// place.
TEST_F(OutputFileTest, OnlyAFileTheUserMayWriteIsWritten) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const std::string locked = dir_.File("locked.png");
  WriteFile(locked, "old");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string closedFolder = dir_.File("closed");
  ASSERT_EQ(::mkdir(closedFolder.c_str(), 0755), 0);
  const std::string open = closedFolder + "/open.png";
  WriteFile(open, "old");
  ASSERT_EQ(::chmod(open.c_str(), 0666), 0);
  struct stat before;
  ASSERT_EQ(::stat(open.c_str(), &before), 0);
  std::string skip;
  // 1: the locked file was not refused, 2: not for the reason, 3: the file
  // in the closed folder was not written.
  const int outcome = host_testing::RunUnprivileged(
      dir_.path(),
      [&] {
        std::string error;
        if (Write(locked, "new", &error)) return 1;
        if (error != "Permission denied") return 2;
        if (!Write(open, "new bytes", &error)) return 3;
        if (Write(closedFolder + "/new.png", "new", &error)) return 4;
        return error == "Permission denied" ? 0 : 5;
      },
      &skip);
  if (outcome == -1) GTEST_SKIP() << skip;
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(ReadFile(locked), "old");
  EXPECT_EQ(ReadFile(open), "new bytes");
  struct stat after;
  ASSERT_EQ(::stat(open.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Names(), (std::set<std::string>{"closed", "locked.png"}));
}

// A replaced file keeps its owner and group (here another user's, replaced
// by root) and its extended attributes; one with another name (a hard link)
// is written in place, so that every name sees the new bytes.
TEST_F(OutputFileTest, AReplacedFileStaysWhatItWas) {
  const std::string path = dir_.File("theirs.png");
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  struct passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  if (nobody != nullptr) {
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const bool attributes = ::setxattr(path.c_str(), "user.kurvo", "kept", 4, 0) == 0;
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string error;
  ASSERT_TRUE(Write(path, "new", &error)) << error;
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.kurvo", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(ReadFile(path), "new");

  const std::string other = dir_.File("other-name.png");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  ASSERT_TRUE(Write(path, "newer and longer", &error)) << error;
  EXPECT_EQ(ReadFile(other), "newer and longer");
  ASSERT_TRUE(Write(other, "short", &error)) << error;
  EXPECT_EQ(ReadFile(path), "short");
  struct stat linked;
  ASSERT_EQ(::stat(path.c_str(), &linked), 0);
  EXPECT_EQ(linked.st_nlink, 2u);
  EXPECT_EQ(Names(), (std::set<std::string>{"other-name.png", "theirs.png"}));
}

// A file written in place whose write fails after all (here a file size
// limit; on a full disk the space is reserved before a byte changes) gets
// its old bytes back.
TEST_F(OutputFileTest, AFailedWriteInPlacePutsTheOldBytesBack) {
  const std::string path = dir_.File("linked.png");
  WriteFile(path, "before");
  ASSERT_EQ(::link(path.c_str(), dir_.File("second").c_str()), 0);
  std::string error;
  bool written;
  {
    host_testing::FileSizeLimit limit(1000);
    written = Write(path, std::string(2000, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(ReadFile(path), "before");
  EXPECT_EQ(ReadFile(dir_.File("second")), "before");
  EXPECT_EQ(Names(), (std::set<std::string>{"linked.png", "second"}));
}

// Links are followed one at a time from the folder of each, so a link
// leads to its file however long the whole path is; a loop is refused.
// Either way the file is whole or as it was, never the new bytes followed
// by the rest of the old ones.
TEST_F(OutputFileTest, LinksLeadWhereTheyLeadOrAreRefused) {
  // Two links, each through a folder path of over 2,200 bytes: together
  // longer than any path the system takes.
  std::string chain = "x";
  for (int i = 0; chain.size() < 2200; ++i)
    chain += "/" + std::string(200, static_cast<char>('a' + i % 26));
  int folder = ::open(dir_.path().c_str(), O_PATH | O_DIRECTORY);
  for (int twice = 0; twice < 2; ++twice) {
    for (std::size_t at = 0; at < chain.size();) {
      std::size_t end = chain.find('/', at);
      if (end == std::string::npos) end = chain.size();
      const std::string part = chain.substr(at, end - at);
      ASSERT_EQ(::mkdirat(folder, part.c_str(), 0755), 0);
      const int inner = ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY);
      ::close(folder);
      folder = inner;
      at = end + 1;
    }
    if (twice == 0) {
      ASSERT_EQ(::symlinkat((chain + "/target").c_str(), folder, "second"), 0);
    }
  }
  // The old file, 1 MB.
  const int old = ::openat(folder, "target", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(old, 0);
  const std::string oldBytes(1000000, 'o');
  ASSERT_EQ(::write(old, oldBytes.data(), oldBytes.size()), static_cast<ssize_t>(oldBytes.size()));
  ::close(old);
  std::filesystem::create_symlink(chain + "/second", dir_.File("first"));
  std::string error;
  ASSERT_TRUE(Write(dir_.File("first"), "whole", &error)) << error;
  const int fd = ::openat(folder, "target", O_RDONLY);
  ASSERT_GE(fd, 0);
  char bytes[16];
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 5);
  ::close(fd);
  ::close(folder);

  std::filesystem::create_symlink("loop-b", dir_.File("loop-a"));
  std::filesystem::create_symlink("loop-a", dir_.File("loop-b"));
  EXPECT_FALSE(Write(dir_.File("loop-a"), "x", &error));
  EXPECT_EQ(error, "Too many levels of symbolic links");
  EXPECT_EQ(Names(), (std::set<std::string>{"first", "loop-a", "loop-b", "x"}));
}

// A link to a file yet to be made makes it whole or not at all.
TEST_F(OutputFileTest, ALinkToAFileYetToBeMadeMakesItWholeOrNotAtAll) {
  std::filesystem::create_symlink("later.png", dir_.File("ahead.png"));
  std::string error;
  bool written;
  {
    host_testing::FileSizeLimit limit(1000);
    written = Write(dir_.File("ahead.png"), std::string(2000, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Names(), std::set<std::string>{"ahead.png"});
  ASSERT_TRUE(Write(dir_.File("ahead.png"), std::string(2000, 'x'), &error)) << error;
  EXPECT_EQ(ReadFile(dir_.File("later.png")), std::string(2000, 'x'));
}

}  // namespace
}  // namespace host
