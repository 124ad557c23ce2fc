#include "shell/deep_link_registration.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/child_process.hpp"
#include "platform/user_dirs.hpp"

namespace sarvelin::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char* kEntryName = "sarvelin-handler.desktop";

fs::path entry_path() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  fs::path base = data_home && *data_home == '/' ? fs::path(data_home) : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / ".local" / "share";
  return base / "applications" / kEntryName;
}

std::string entry_text() {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  std::ostringstream s;
  s << "[Desktop Entry]\nType=Application\nName=Sarvelin\nExec=\"" << exe.string() << "\" %u\n"
    << "Terminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/" << kDeepLinkScheme << ";\n";
  return s.str();
}

}  // namespace

bool scheme_handler_registered() {
  std::ifstream in(entry_path());
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str() == entry_text();
}

void register_scheme_handler() {
  const auto path = entry_path();
  fs::create_directories(path.parent_path());
  const auto temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary);
    out << entry_text();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  fs::rename(temporary, path);
  // Best effort: without xdg-utils the entry is still found by desktop environments.
  try {
    platform::run_process({"xdg-mime", "default", kEntryName, std::string("x-scheme-handler/") + kDeepLinkScheme},
                          std::chrono::seconds(10));
  } catch (const std::exception&) {
  }
}

void unregister_scheme_handler() {
  std::error_code ec;
  fs::remove(entry_path(), ec);
  if (ec) throw std::runtime_error(ec.message());
}

}  // namespace sarvelin::shell
