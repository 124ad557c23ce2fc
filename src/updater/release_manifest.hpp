// The release manifest (latest.json) of the update feed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_reader.hpp"

namespace sarvelin::updater {

struct PlatformRelease {
  std::string url;
  std::string signature;
  static const json_reader::RecordSchema<PlatformRelease>& schema();
};

struct ReleaseManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  Json platforms;  // platform key -> PlatformRelease, read on demand
  static const json_reader::RecordSchema<ReleaseManifest>& schema();

  // Throws json_reader::ReadError when the body is not such a manifest.
  static ReleaseManifest parse(std::string_view body);
  // nullopt when the manifest has no entry for the key; throws ReadError when
  // the entry is malformed.
  std::optional<PlatformRelease> platform(std::string_view key) const;
};

}  // namespace sarvelin::updater
