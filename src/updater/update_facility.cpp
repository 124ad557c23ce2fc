/*
 * Fetches a release manifest, compares its version with the running one, and downloads, verifies
 * and installs the archive it names. The constructor settles endpoint, key and version, and the
 * two operations only read them. What check() finds travels to download_and_install() as an
 * AvailableUpdate kept by the caller. The signature comes with the manifest, but the key it is
 * checked against comes from the settings.
 */
#include "updater/update_facility.hpp"

#include <filesystem>

#include "config/app_config.hpp"
#include "core/log.hpp"
#include "updater/app_installer.hpp"
#include "updater/https_client.hpp"
#include "updater/release_manifest.hpp"
#include "updater/semver.hpp"

namespace sarvelin::updater {
namespace {

// Both limits go into max_body_bytes. The archive stays in memory as one response body from
// download to installation, so its limit bounds that memory too.
constexpr std::size_t kManifestLimit = 1 << 20;          // 1 MiB
constexpr std::size_t kArchiveLimit = std::size_t{1} << 30;  // 1 GiB

// Removes one leading letter at most: "v1.4.0" gives "1.4.0", and empty text comes back as it is.
std::string strip_v(const std::string& version) {
  return !version.empty() && (version[0] == 'v' || version[0] == 'V') ? version.substr(1) : version;
}

}  // namespace

Updater::Updater(const config::AppConfig& config) : current_version_(config.version) {
  const UpdateSettings settings = update_settings(config);
  if (settings.endpoint.rfind("https://", 0) != 0)
    throw std::runtime_error("the update endpoint is not an HTTPS address: " + settings.endpoint);
  endpoint_ = settings.endpoint;
  key_ = minisign::read_public_key(settings.pubkey);
  // Called for its exception; the result is dropped. A malformed running version stops
  // construction here, so check() can parse the same text again without handling a fault.
  SemVer::parse(current_version_);
}

std::shared_ptr<const AvailableUpdate> Updater::check() const {
  HttpRequest request;
  request.url = endpoint_;
  request.headers = {{"Accept", "application/json"}};
  request.https_only = true;
  request.max_body_bytes = kManifestLimit;
  const HttpResponse response = send(request);
  // A 204 carries no body, so it has to be answered before the manifest is parsed.
  if (response.status == 204) return nullptr;
  if (!response.success()) throw std::runtime_error("the release feed answered " + response.status_text());

  const ReleaseManifest manifest = ReleaseManifest::parse(response.body);
  const std::string version = strip_v(manifest.version);
  SemVer offered;
  // Reworded so that the error blames the manifest and not the running version.
  try {
    offered = SemVer::parse(version);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("the release manifest has ") + e.what());
  }
  // Strictly newer: with 1.4.0 running, 1.4.0, 1.3.9, 1.4.0-beta and 1.4.0+2 all give null. The
  // platform entry is looked up afterwards, so its absence is an error just for a newer release.
  if (!(offered > SemVer::parse(current_version_))) return nullptr;

  const auto entry = manifest.platform(kPlatformKey);
  if (!entry)
    throw std::runtime_error(std::string("the release manifest has no entry for the platform ") + kPlatformKey);
  auto update = std::make_shared<AvailableUpdate>();
  // Kept without the leading letter, because the check command puts its own "v" in front.
  update->version = version;
  update->download_url = entry->url;
  update->signature = entry->signature;
  update->notes = manifest.notes.value_or("");
  update->pub_date = manifest.pub_date.value_or("");
  return update;
}

void Updater::download_and_install(const AvailableUpdate& update) const {
  // Read before anything is downloaded: a signature that cannot be read fails at once.
  const minisign::Signature signature = minisign::read_signature(update.signature);

  HttpRequest request;
  request.url = update.download_url;
  request.headers = {{"Accept", "application/octet-stream"}};
  // The download address comes from the manifest and has not passed the constructor's prefix test,
  // so the HTTPS requirement is set on the request itself.
  request.https_only = true;
  request.max_body_bytes = kArchiveLimit;
  const HttpResponse response = send(request);
  if (!response.success()) throw std::runtime_error("Download request failed with status: " + response.status_text());

  // Must stay ahead of install_bundle, which unpacks the same response.body that is checked here.
  minisign::verify(key_, signature, response.body);
  log::info("updater", "signature of version " + update.version + " verified; installing");

  const std::filesystem::path app_dir = installed_app_dir();
  const std::filesystem::path program = installed_executable();
  std::error_code ec;
  // With the error_code overload a missing program gives false instead of an exception, and
  // install_bundle then receives an empty name.
  const std::string program_name = std::filesystem::is_regular_file(program, ec) ? program.filename().string() : "";
  install_bundle(response.body, app_dir, program_name);
  log::info("updater", "version " + update.version + " installed in " + app_dir.string());
}

}  // namespace sarvelin::updater
