// Files the page downloads (CSV exports and the like) are saved into the
// user's download folder under their suggested name, never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace sarvelin::shell {

void save_downloads_to(WebKitWebContext* context, std::filesystem::path downloads_dir);

// "raport.csv" stays as it is when free, else "raport (1).csv", "raport (2).csv", ...
std::filesystem::path free_file_name(const std::filesystem::path& folder, const std::string& suggested);

}  // namespace sarvelin::shell
