#include "updater/release_manifest.hpp"

namespace sarvelin::updater {

const json_reader::RecordSchema<PlatformRelease>& PlatformRelease::schema() {
  static const auto s = json_reader::RecordSchema<PlatformRelease>("PlatformRelease")
                            .field("url", &PlatformRelease::url)
                            .field("signature", &PlatformRelease::signature);
  return s;
}

const json_reader::RecordSchema<ReleaseManifest>& ReleaseManifest::schema() {
  static const auto s = json_reader::RecordSchema<ReleaseManifest>("ReleaseManifest")
                            .field("version", &ReleaseManifest::version)
                            .field("notes", &ReleaseManifest::notes)
                            .field("pub_date", &ReleaseManifest::pub_date)
                            .field("platforms", &ReleaseManifest::platforms);
  return s;
}

ReleaseManifest ReleaseManifest::parse(std::string_view body) {
  Json value;
  try {
    value = Json::parse(body);
  } catch (const Json::parse_error& e) {
    throw json_reader::ReadError(std::string("the release manifest is not JSON: ") + e.what());
  }
  ReleaseManifest m = json_reader::read<ReleaseManifest>(value);
  if (!m.platforms.is_object()) json_reader::fail_invalid_type(m.platforms, "a map of platforms");
  return m;
}

std::optional<PlatformRelease> ReleaseManifest::platform(std::string_view key) const {
  auto it = platforms.find(std::string(key));
  if (it == platforms.end()) return std::nullopt;
  return json_reader::read<PlatformRelease>(*it);
}

}  // namespace sarvelin::updater
