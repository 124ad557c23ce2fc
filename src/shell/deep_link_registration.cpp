#include "shell/deep_link_registration.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "assets/asset_table.hpp"
#include "platform/atomic_file.hpp"
#include "platform/child_process.hpp"
#include "platform/user_dirs.hpp"

namespace sarvelin::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kEntryName = "sarvelin-handler.desktop";
// The page icon (64 x 64) under the user's icon theme, named as the entry's Icon= line says.
constexpr const char* kIconName = "sarvelin";

fs::path entry_path() { return platform::data_home() / "applications" / kEntryName; }
fs::path icon_path() { return platform::data_home() / "icons" / "hicolor" / "64x64" / "apps" / (std::string(kIconName) + ".png"); }

std::string entry_text() {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  std::ostringstream s;
  // StartupWMClass is the window's class, so that a dock puts the window under this entry's icon.
  s << "[Desktop Entry]\nType=Application\nName=Sarvelin\nExec=\"" << exe.string() << "\" %u\n"
    << "Icon=" << kIconName << "\nStartupWMClass=" << kWindowClass << "\n"
    << "Terminal=false\nMimeType=x-scheme-handler/" << kDeepLinkScheme << ";\n";
  return s.str();
}

}  // namespace

bool scheme_handler_registered() {
  try {
    std::ifstream in(entry_path());
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str() == entry_text() && fs::exists(icon_path());
  } catch (const std::exception&) {
    return false;  // no home folder, or the program's own path unknown
  }
}

void register_scheme_handler() {
  if (auto icon = assets::find_asset("/favicon.png")) {
    fs::create_directories(icon_path().parent_path());
    platform::write_file_atomically(icon_path(), *icon, 0644);
  }
  const auto path = entry_path();
  fs::create_directories(path.parent_path());
  platform::write_file_atomically(path, entry_text(), 0644);
  // Best effort: without xdg-utils the entry is still found by desktop environments.
  try {
    platform::run_process({"xdg-mime", "default", kEntryName, std::string("x-scheme-handler/") + kDeepLinkScheme},
                          std::chrono::seconds(10));
  } catch (const std::exception&) {
  }
}

void unregister_scheme_handler() {
  std::error_code ec;
  fs::remove(icon_path(), ec);
  fs::remove(entry_path(), ec);
  if (ec) throw std::runtime_error(ec.message());
}

}  // namespace sarvelin::shell
