// Where updates come from, which key signs them and which folder they replace.
//
// Builds of the local profile also read three environment variables so that
// tests can point the updater at a feed, key and folder of their own without
// rebuilding: SARVELIN_UPDATE_ENDPOINT, SARVELIN_UPDATE_PUBKEY and
// SARVELIN_INSTALL_DIR. Other builds ignore them: there the feed and key are
// fixed at build time and the folder is the one of the running program.
#pragma once

#include <filesystem>
#include <string>

namespace sarvelin::config {
struct AppConfig;
}

namespace sarvelin::updater {

// The platform key of this build in the release manifest.
inline constexpr const char* kPlatformKey = "linux-x86_64";

struct UpdateSettings {
  std::string endpoint;  // HTTPS address of latest.json
  std::string pubkey;    // the minisign public-key file in base64
};

UpdateSettings update_settings(const config::AppConfig& config);

// The installed application folder: the one holding the running program.
std::filesystem::path installed_app_dir();

// The path of the running program as it will stand in the installed folder,
// i.e. the binary to start after an update has replaced the folder.
std::filesystem::path installed_executable();

}  // namespace sarvelin::updater
