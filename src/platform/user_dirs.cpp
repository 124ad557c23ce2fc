#include "platform/user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace sarvelin::platform {
namespace {

std::filesystem::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("No home directory found");
  return home;
}

std::filesystem::path env_dir(const char* name, const std::filesystem::path& fallback) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value == '/') return value;
  return fallback;
}

}  // namespace

std::filesystem::path data_home() { return env_dir("XDG_DATA_HOME", home_dir() / ".local" / "share"); }

std::filesystem::path app_data_dir(const std::string& identifier) { return data_home() / identifier; }

std::filesystem::path downloads_dir() {
  const auto home = home_dir();
  const auto config = env_dir("XDG_CONFIG_HOME", home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOWNLOAD_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) return home.string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / "Downloads";
}

}  // namespace sarvelin::platform
