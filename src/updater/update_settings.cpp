/*
 * Works out the feed, key and folder the updater uses, from the configuration and the place of the
 * running program, asking test_override for a replacement first. The program's path is fixed at
 * its first reading, and the folder functions build on it.
 */
#include "updater/update_settings.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "config/app_config.hpp"

namespace sarvelin::updater {
namespace {

namespace fs = std::filesystem;

// A variable set to empty text counts as unset. The pointer refers to the environment's own
// storage, so callers copy it at once.
const char* test_override(const char* name) {
#if SARVELIN_UPDATE_TEST_OVERRIDES
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
#else
  (void)name;
#endif
  return nullptr;
}

// Read once: after an update has swapped the folder, the kernel reports the
// old program's new (or deleted) place, not the installed one.
const fs::path& running_executable() {
  // If the lambda throws, the static stays uninitialised and the next call tries again.
  static const fs::path exe = [] {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::system_error(ec, "cannot find the running program");
    return p;
  }();
  return exe;
}

}  // namespace

UpdateSettings update_settings(const config::AppConfig& config) {
  UpdateSettings s{config.update_endpoint, config.update_pubkey};
  if (const char* v = test_override("SARVELIN_UPDATE_ENDPOINT")) s.endpoint = v;
  if (const char* v = test_override("SARVELIN_UPDATE_PUBKEY")) s.pubkey = v;
  return s;
}

fs::path installed_app_dir() {
  // A relative folder is resolved against the current directory, and "/tmp/a/../b" becomes
  // "/tmp/b".
  if (const char* v = test_override("SARVELIN_INSTALL_DIR")) return fs::absolute(v).lexically_normal();
  return running_executable().parent_path();
}

// The file name is the running program's even when the folder is overridden, so the path may name
// no existing file.
fs::path installed_executable() { return installed_app_dir() / running_executable().filename(); }

}  // namespace sarvelin::updater
