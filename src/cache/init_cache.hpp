#pragma once

#include <filesystem>

namespace sarvelin::cache {

// Creates the application data folder (and missing parents) with mode 0700,
// since it holds personal numbers and signatures. Opens no database and creates
// no file. Throws std::filesystem::filesystem_error on failure.
void init_cache(const std::filesystem::path& data_dir);

}  // namespace sarvelin::cache
