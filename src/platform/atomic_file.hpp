// Writing a file so that it is either the old one or the whole new one: the
// bytes go to a temporary name beside the target, reach the disk, and are
// renamed over it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace sarvelin::platform {

// Throws std::system_error with the system's cause; nothing is left behind.
// `mode` is the new file's permission before the process umask.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0666);

// `name` with " (n)" before its extension: "Chitanta.pdf", 2 -> "Chitanta (2).pdf".
std::string numbered_name(const std::string& name, int n);

// Writes the bytes, whole, as a new file in `folder` and answers its path: under
// `name` when no entry of that name exists (a link counts), else under the
// first free "name (2)", "name (3)", ... An existing entry is never replaced
// or written through, even one made while this runs. Throws std::system_error
// with the system's cause; nothing is left behind.
std::filesystem::path write_new_file(const std::filesystem::path& folder, const std::string& name,
                                     std::string_view bytes, mode_t mode = 0666);

}  // namespace sarvelin::platform
