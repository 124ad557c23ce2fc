#include "platform/safe_path.hpp"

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
  if (input.empty() || input.find("..") != std::string::npos) return std::nullopt;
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

}  // namespace sarvelin::platform
