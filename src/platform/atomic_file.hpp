// Writing a file so that it is either the old one or the whole new one: the
// bytes go to a temporary name beside the target, reach the disk, and are
// renamed over it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace sarvelin::platform {

// Throws std::system_error with the system's cause; nothing is left behind.
// `mode` is the new file's permission before the process umask.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0666);

}  // namespace sarvelin::platform
