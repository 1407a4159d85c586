// Where an interactive run saves the files it numbers itself (F12's
// screenshots, printouts): the current folder, as for a person who started
// kurvo from a shell there; but when that is the home folder, as it is for
// a start from the desktop's menu, the XDG pictures folder that
// `xdg-user-dir PICTURES` names, where the desktop's viewers and file
// manager look.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// What the choice goes by: $HOME, $XDG_CONFIG_HOME and $XDG_PICTURES_DIR
// ("" when unset), and whether the current folder is the home folder.
struct UserFolders {
  std::string home;
  std::string configHome;
  std::string picturesVariable;
  bool currentIsHome = false;
};

// Those of this process.
UserFolders ReadUserFolders();

// The folder numbered files go to, as the start of their names: "" for the
// current folder, or the pictures folder with a '/' at its end. The
// pictures folder is the last XDG_PICTURES_DIR line of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/ when that is unset or not an
// absolute path), else $XDG_PICTURES_DIR, else the home folder itself, as
// xdg-user-dir falls back; one that is no folder (not made yet) leaves the
// files in the current folder.
std::string NumberedFileFolder(const UserFolders& folders);

// The pictures folder a user-dirs.dirs text sets, by the file's rules: a
// line XDG_PICTURES_DIR="$HOME/Path" or XDG_PICTURES_DIR="/Path" (blanks
// around the '=' and before the name allowed, '\' taking the next
// character as it is, lines starting with '#' left out); the last such line
// counts. nullopt when no line sets it.
std::optional<std::string> PicturesFolderInUserDirs(std::string_view text, const std::string& home);

}  // namespace host
