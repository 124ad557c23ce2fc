// The user's standard folders on Linux (XDG).
#pragma once

#include <filesystem>
#include <string>

namespace sarvelin::platform {

// $XDG_DATA_HOME, else ~/.local/share. Throws std::runtime_error when no home
// folder is known.
std::filesystem::path data_home();

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>. Throws
// std::runtime_error when no home folder is known.
std::filesystem::path app_data_dir(const std::string& identifier);

// The XDG download folder (user-dirs.dirs), else ~/Downloads.
std::filesystem::path downloads_dir();

}  // namespace sarvelin::platform
