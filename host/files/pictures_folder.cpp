/*
 * Works out the prefix for the names of self-numbered files. ReadUserFolders takes a snapshot of
 * the environment and of whether the process stands in its home folder; NumberedFileFolder decides
 * from that snapshot, reading user-dirs.dirs and handing its text to PicturesFolderInUserDirs.
 * That parser works on the text alone, without the environment or the disk. A step that finds
 * nothing usable leads to "", the current folder.
 */
#include "host/files/pictures_folder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// user-dirs.dirs is a few lines; a bigger file is no such file.
constexpr std::size_t kMostUserDirsBytes = 64 * 1024;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool ReadSmallFile(const std::string& path, std::string* text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  std::size_t got;
  // The limit is tested before each read, so text can pass it by at most one buffer. A file of
  // exactly 65536 bytes is accepted; one byte more ends the loop and fails the size check below.
  while (text->size() <= kMostUserDirsBytes &&
         (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, got);
  }
  const bool read = std::ferror(file) == 0 && text->size() <= kMostUserDirsBytes;
  std::fclose(file);
  return read;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void SkipBlanks(std::string_view* line) {
  while (!line->empty() && (line->front() == ' ' || line->front() == '\t')) line->remove_prefix(1);
}

bool Take(std::string_view* line, std::string_view word) {
  if (!line->starts_with(word)) return false;
  line->remove_prefix(word.size());
  return true;
}

// The folder one line sets, or nullopt.
std::optional<std::string> PicturesFolderOnLine(std::string_view line, const std::string& home) {
  SkipBlanks(&line);
  if (!Take(&line, "XDG_PICTURES_DIR")) return std::nullopt;
  SkipBlanks(&line);
  if (!Take(&line, "=")) return std::nullopt;
  SkipBlanks(&line);
  if (!Take(&line, "\"")) return std::nullopt;
  std::string folder;
  if (Take(&line, "$HOME")) {
    // Only '/' or the closing quote may follow $HOME, so a longer variable name such as
    // $HOMEPictures is refused.
    if (!line.starts_with('/') && !line.starts_with('"')) return std::nullopt;
    folder = home;
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') return folder;
    // The character after a backslash is added without being looked at, so an escaped quote does
    // not end the value: a\"b gives a"b.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    folder += line[i];
  }
  return std::nullopt;  // no closing quote
}

}  // namespace

UserFolders ReadUserFolders() {
  UserFolders folders;
  folders.home = Variable("HOME");
  folders.configHome = Variable("XDG_CONFIG_HOME");
  folders.picturesVariable = Variable("XDG_PICTURES_DIR");
  // The same folder by any name: a link, a '/' at the end.
  struct stat current, home;
  // Device and inode are compared only after both stat calls have succeeded, since a failed call
  // leaves its struct unset.
  folders.currentIsHome = !folders.home.empty() && ::stat(".", &current) == 0 &&
                          ::stat(folders.home.c_str(), &home) == 0 &&
                          current.st_dev == home.st_dev && current.st_ino == home.st_ino;
  return folders;
}

std::optional<std::string> PicturesFolderInUserDirs(std::string_view text,
                                                    const std::string& home) {
  std::optional<std::string> folder;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // On a last line without a newline, end is npos and end + 1 would wrap to 0: nothing would be
    // removed and the loop would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with('#')) continue;
    if (std::optional<std::string> set = PicturesFolderOnLine(line, home)) folder = std::move(set);
  }
  return folder;
}

std::string NumberedFileFolder(const UserFolders& folders) {
  if (!folders.currentIsHome) return "";
  const std::string config =
      folders.configHome.starts_with('/') ? folders.configHome : folders.home + "/.config";
  std::optional<std::string> pictures;
  std::string text;
  if (ReadSmallFile(config + "/user-dirs.dirs", &text)) {
    pictures = PicturesFolderInUserDirs(text, folders.home);
  }
  // The variable is asked only when the file sets no folder. A folder the file does set but that
  // does not exist gives "", not the variable's folder. The test for empty below also guards
  // back().
  if (!pictures && !folders.picturesVariable.empty()) pictures = folders.picturesVariable;
  if (!pictures || pictures->empty() || !IsFolder(*pictures)) return "";
  return pictures->back() == '/' ? *pictures : *pictures + "/";
}

}  // namespace host
