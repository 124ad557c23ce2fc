// Reading a file's bytes: all of them, or the start of a regular file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sarvelin::platform {

// The file's bytes. Throws std::system_error with the system's cause.
std::string read_file_bytes(const std::filesystem::path& path);

// The first `count` bytes (fewer when the file is shorter) of a regular file,
// opened without following a final link and without waiting on a pipe or a
// device, so that what is checked is what was opened. nullopt when `path` is
// no regular file or cannot be read.
std::optional<std::string> read_regular_file_start(const std::filesystem::path& path, std::size_t count);

}  // namespace sarvelin::platform
