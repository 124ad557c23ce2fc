// The user's standard folders on Linux (XDG).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sarvelin::platform {

// $XDG_DATA_HOME, else ~/.local/share. Throws std::runtime_error when no home
// folder is known.
std::filesystem::path data_home();

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>. Throws
// std::runtime_error when no home folder is known.
std::filesystem::path app_data_dir(const std::string& identifier);

// The XDG download folder (user-dirs.dirs), else ~/Downloads.
std::filesystem::path downloads_dir();

// The folders downloads may go to, best first: the configured one, unless it
// is the home folder itself or a folder holding it, then "Descărcări" in the
// home folder. Nothing is created; the list is empty when neither is known.
std::vector<std::filesystem::path> download_folder_choices(const std::filesystem::path& configured);

// The first of those choices that is a folder or can be made one (created with
// its parents when missing). Throws std::runtime_error when none can.
std::filesystem::path ready_downloads_dir(const std::filesystem::path& configured);

}  // namespace sarvelin::platform
