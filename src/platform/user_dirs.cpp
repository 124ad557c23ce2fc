/*
 * Works out per-user folders from environment variables, with fallbacks below the home folder. The
 * XDG lookups go through env_dir and throw when HOME is unset or empty. The download choices treat
 * an unknown home as an empty path instead, so a configured folder can still be used without one.
 * Nothing is cached: each call reads the environment again.
 */
#include "platform/user_dirs.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/safe_path.hpp"

namespace sarvelin::platform {
namespace {

std::filesystem::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw std::runtime_error("No home directory found");
  return home;
}

// A relative value counts as unset, so the answer does not depend on the working directory.
std::filesystem::path env_dir(const char* name, const std::filesystem::path& fallback) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value == '/') return value;
  return fallback;
}

}  // namespace

// The fallback argument is evaluated first, so a missing HOME throws even when XDG_DATA_HOME is
// set.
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
    // With home /home/u, the value "$HOME/Dl" loses its quotes here, then its first five
    // characters, and gives /home/u/Dl. A value that is neither $HOME-based nor absolute is passed
    // over and the scan goes on.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) return home.string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / "Downloads";
}

}  // namespace sarvelin::platform

namespace sarvelin::platform {
namespace fs = std::filesystem;
namespace {

// The folder the application makes for downloads when the desktop names none
// of its own: files never land at the top of the home folder.
constexpr const char* kOwnDownloadsFolder = "Descărcări";

fs::path known_home() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home == '/' ? fs::path(home) : fs::path();
}

// The path with links resolved as far as it exists.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  const fs::path out = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : out;
}

}  // namespace

std::vector<fs::path> download_folder_choices(const fs::path& configured) {
  std::vector<fs::path> choices;
  const fs::path home = known_home();
  // The test asks whether home lies inside the configured folder, not the reverse: for home
  // /home/u, both /home and /home/u are refused while /home/u/Docs is kept. Both sides are
  // resolved first, so a link that points to the home folder is refused too.
  if (!configured.empty() && configured.is_absolute() &&
      (home.empty() || !is_inside(resolved(home), resolved(configured))))
    choices.push_back(configured);
  if (!home.empty()) choices.push_back(home / kOwnDownloadsFolder);
  return choices;
}

fs::path ready_downloads_dir(const fs::path& configured) {
  for (const auto& folder : download_folder_choices(configured)) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder that already exists is no error for create_directories; any failure just moves on
    // to the next choice.
    if (!ec && fs::is_directory(folder, ec)) return folder;
  }
  throw std::runtime_error("no download folder can be used");
}

}  // namespace sarvelin::platform
