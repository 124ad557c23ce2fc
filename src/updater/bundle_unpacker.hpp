// Unpacks an update archive (a gzip-compressed tar) into a staging folder.
// Every entry is checked before anything is written: no absolute paths, no
// ".." components, no links that lead outside the staging folder, and only
// files, folders and links.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace sarvelin::updater {

class UnpackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `staging` must exist and be empty. On failure the caller removes it.
void unpack_bundle(std::string_view archive_bytes, const std::filesystem::path& staging);

}  // namespace sarvelin::updater
