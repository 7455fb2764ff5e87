// The user's home folder, the XDG base folders (config, data) and the XDG user folders (music, pictures):
// the one place the game and the tool look them up. The base folders are $XDG_CONFIG_HOME and
// $XDG_DATA_HOME when those hold absolute paths (the XDG rules ignore relative ones), else ~/.config and
// ~/.local/share. The user folders are found the way xdg-user-dir finds them
// but without running it:
//   1. the environment variable XDG_<NAME>_DIR when it holds an absolute path;
//   2. the line XDG_<NAME>_DIR="..." of the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs when that is
//      absolute, else ~/.config/user-dirs.dirs): "$HOME/..." or an absolute path, with \" \\ \$ escapes;
//   3. a default folder under home (~/Music, ~/Pictures).
// Home is $HOME, else the password database's entry, else ".". Nothing is cached: every call reads the
// environment and the file as they are now. A user-dirs file that is not a regular file (a FIFO, a link to
// a device) or is larger than 64 KiB is not read: a warning line, and the default folder. Any thread (no
// state of its own).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace UserDirs {

std::filesystem::path Home();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path DataHome();

// `name` as in the user-dirs file ("MUSIC", "PICTURES"); `fallback` the folder under home used when neither
// the environment nor the file names one ("Music").
std::filesystem::path Folder(std::string_view name, std::string_view fallback);

// The path with a leading home folder written as "~" (/home/ann/Music/a.wav -> ~/Music/a.wav); any other
// path as it is.
std::string WithTilde(const std::filesystem::path& path);

}  // namespace UserDirs
