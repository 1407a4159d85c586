/*
 * Tries names in order by creating each file, so a returned name already exists on disk, empty and
 * closed, for the caller to write over.
 */
#include "host/files/numbered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace host {

std::string ReserveNumberedFile(const std::string& prefix, const std::string& suffix,
                                std::string* error) {
  constexpr int kMostFiles = 100000;
  for (int n = 1; n <= kMostFiles; ++n) {
    std::string name = prefix;
    name.append("-").append(std::to_string(n)).append(".").append(suffix);
    // O_EXCL makes taking the name and creating the file one step, so a
    // file that appeared meanwhile is left alone.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // A missing folder, say, would fail for every number alike, so only a taken name goes on to
    // the next.
    if (errno != EEXIST) {
      *error = "cannot create " + name + ": " + std::strerror(errno);
      return "";
    }
  }
  *error = "every name from " + prefix + "-1." + suffix + " to " + prefix + "-" +
           std::to_string(kMostFiles) + "." + suffix + " is taken";
  return "";
}

std::string FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  std::vector<char> folder(PATH_MAX);
  // In /tmp, shot-1.png becomes /tmp/shot-1.png; when the current folder cannot be told, the name
  // stays relative.
  if (::getcwd(folder.data(), folder.size()) == nullptr) return name;
  return std::string(folder.data()) + "/" + name;
}

}  // namespace host
