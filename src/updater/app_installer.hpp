// Replaces the installed application folder with the content of a verified
// update archive. The archive is unpacked beside the folder first; the two
// folders are then exchanged in one rename, so a failure at any point leaves
// the old version in place and working.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace sarvelin::updater {

class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `program_name`, when not empty, must exist in the new folder (the archive
// may hold the folder's content directly or inside one top folder).
void install_bundle(std::string_view archive_bytes, const std::filesystem::path& app_dir,
                    std::string_view program_name);

}  // namespace sarvelin::updater
