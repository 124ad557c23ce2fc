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
  // The JSON library stops reading at a NUL byte and would take the text
  // before it for the whole manifest; JSON never holds a raw NUL.
  if (body.find('\0') != std::string_view::npos)
    throw json_reader::ReadError("the release manifest is not JSON: it holds a NUL byte");
  Json value;
  try {
    value = Json::parse(body);
  } catch (const Json::exception& e) {  // a syntax fault, or a number out of range ("1E999")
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
