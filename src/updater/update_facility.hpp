// The update facility: asks the feed for the newest release, and downloads,
// verifies and installs one. Errors carry only the cause; the commands put
// their own beginning in front of it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "updater/available_update.hpp"
#include "updater/minisign.hpp"
#include "updater/update_settings.hpp"

namespace sarvelin::config {
struct AppConfig;
}

namespace sarvelin::updater {

class Updater {
 public:
  // Throws std::runtime_error when the settings are unusable (no or a
  // malformed public key, an endpoint that is not HTTPS, a version that is
  // not a semantic version).
  explicit Updater(const config::AppConfig& config);

  // The release offered by the feed when it is newer than the running
  // version; null when there is none (a 204 answer, or an equal or older
  // version). Throws std::runtime_error with the cause.
  std::shared_ptr<const AvailableUpdate> check() const;

  // Downloads the archive, checks its signature and replaces the installed
  // application folder. Throws std::runtime_error with the cause; the
  // installed folder is then unchanged.
  void download_and_install(const AvailableUpdate& update) const;

 private:
  std::string current_version_;
  std::string endpoint_;
  minisign::PublicKey key_;
};

}  // namespace sarvelin::updater
