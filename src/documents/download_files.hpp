// Files written into the user's download folder. Every command that puts a
// file there goes through here, so the same rules hold whatever name or bytes
// the page or a stored row hands over: PDF bytes only, a visible ".pdf" name
// of sane length without control characters, an existing file never replaced,
// and never the top of the home folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_env.hpp"

namespace sarvelin::documents {

// The longest stored name, in bytes: room is left for " (n)" and for the
// hidden temporary name beside it within the system's 255.
inline constexpr std::size_t kMaxDownloadNameBytes = 180;

// The name a file is stored under in the download folder: control characters
// become "_", leading dots go, ".pdf" is added when the name does not end in
// it, and a longer name is cut (on a character boundary) before the
// extension. nullopt when the name is refused: it holds "..", "/" or "\", or
// names nothing.
std::optional<std::string> download_file_name(std::string_view requested);

// True when the name ends in ".pdf", in any case.
bool ends_in_pdf(std::string_view name);

// True when the bytes begin as a PDF does ("%PDF-").
bool is_pdf(std::string_view bytes);

// The download folder to write into, created when missing (see
// platform::ready_downloads_dir). Throws bridge::CommandError "Could not find
// Downloads folder" when there is none.
std::filesystem::path get_downloads_dir(const app::AppEnv& env);

// Stores the bytes as a new file named `name` (already a download_file_name)
// in `folder`, or "name (2)", ... when taken; answers its path. Throws
// bridge::CommandError with `failure` followed by the cause.
std::filesystem::path store_in_downloads(const std::filesystem::path& folder, const std::string& name,
                                         std::string_view bytes, const std::string& failure);

}  // namespace sarvelin::documents
