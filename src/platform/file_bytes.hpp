// Reading a whole file into memory.
#pragma once

#include <filesystem>
#include <string>

namespace sarvelin::platform {

// The file's bytes. Throws std::system_error with the system's cause.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace sarvelin::platform
