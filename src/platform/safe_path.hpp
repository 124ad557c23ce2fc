// Paths that come from the page: no "..", made canonical, and inside one of
// the allowed folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sarvelin::platform {

// The canonical form of `input` when it holds no ".." component and lies
// inside one of `roots` (themselves made canonical); nullopt otherwise. A path
// that does not exist yet is resolved through its nearest existing parent.
std::optional<std::filesystem::path> confined_path(const std::string& input,
                                                   const std::vector<std::filesystem::path>& roots);

// True when `path` (already canonical) lies inside `root` (or is root).
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace sarvelin::platform
