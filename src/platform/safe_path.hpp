// Paths that come from the page or are built from its values: no "..", made
// canonical, and inside one of the allowed folders; folders created below a
// root only where every component, links resolved, stays inside it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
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

// A path that would leave its root: a ".." or absolute part, a NUL character,
// or an existing link that leads elsewhere.
class OutsideRootError : public std::runtime_error {
 public:
  OutsideRootError() : std::runtime_error("the path leads outside its allowed folder") {}
};

// Makes the folders of `relative` below `root` one component at a time and
// answers the canonical path of the last one. An existing component is
// resolved (links followed) and must be a folder inside root; a missing one is
// created with `mode` (before the umask) inside the folder resolved so far.
// Everything is checked before the first folder is made, so a refused path
// creates nothing. Empty and "." components are skipped; `root` must exist.
// Throws OutsideRootError, or std::system_error with the system's cause (a
// file in the way, no permission, a dangling link).
std::filesystem::path create_folders_inside(const std::filesystem::path& root, const std::filesystem::path& relative,
                                            mode_t mode = 0777);

}  // namespace sarvelin::platform
