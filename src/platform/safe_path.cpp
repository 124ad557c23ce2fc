#include "platform/safe_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace sarvelin::platform {
namespace fs = std::filesystem;

bool is_inside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // trailing separator of root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::optional<fs::path> confined_path(const std::string& input, const std::vector<fs::path>& roots) {
  if (input.empty() || input.find("..") != std::string::npos || input.find('\0') != std::string::npos)
    return std::nullopt;
  const fs::path raw(input);
  if (!raw.is_absolute()) return std::nullopt;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(raw, ec);
  if (ec) return std::nullopt;
  for (const auto& root : roots) {
    const fs::path canonical_root = fs::weakly_canonical(root, ec);
    if (ec) continue;
    if (is_inside(canonical, canonical_root)) return canonical;
  }
  return std::nullopt;
}

namespace {

// Where an existing entry leads: links followed to the end, also a dangling
// one (to the path it names), so that it can be judged inside or outside.
fs::path resolved_entry(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    const auto status = fs::symlink_status(path, ec);  // a missing entry is no error here
    if (status.type() == fs::file_type::none) throw std::system_error(ec);
    if (!fs::is_symlink(status)) return fs::weakly_canonical(path);
    const fs::path target = fs::read_symlink(path);
    path = fs::weakly_canonical(target.is_absolute() ? target : path.parent_path() / target);
  }
  throw std::system_error(ELOOP, std::generic_category());
}

}  // namespace

fs::path create_folders_inside(const fs::path& root, const fs::path& relative, mode_t mode) {
  if (relative.is_absolute() || relative.has_root_name() || relative.native().find('\0') != std::string::npos)
    throw OutsideRootError();
  std::vector<fs::path> parts;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    if (part == "..") throw OutsideRootError();
    parts.push_back(part);
  }

  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) throw std::system_error(ec);
  fs::path current = base;
  for (const auto& part : parts) {
    const fs::path next = current / part;
    // mkdir never follows a link at `next`, and `current` holds no links, so
    // a new folder always lands inside.
    if (::mkdir(next.c_str(), mode) == 0) {
      current = next;
      continue;
    }
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category());
    const fs::path resolved = resolved_entry(next);
    if (!is_inside(resolved, base)) throw OutsideRootError();
    const auto status = fs::status(resolved, ec);
    if (!fs::exists(status)) throw std::system_error(ENOENT, std::generic_category());
    if (!fs::is_directory(status)) throw std::system_error(ENOTDIR, std::generic_category());
    current = resolved;
  }
  return current;
}

}  // namespace sarvelin::platform
