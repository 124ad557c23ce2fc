// The update feed's release manifest (latest.json) and the version it offers.
//
// Input: the manifest body as the feed answers it.
// Promises checked:
//  - a body that is not a manifest is refused with ReadError, a version that
//    is no semantic version with invalid_argument, a malformed platform entry
//    with ReadError: nothing else escapes, nothing crashes;
//  - a body holding a NUL byte is no manifest (the JSON library would stop
//    reading there and take the text before it);
//  - a version that reads prints to text that reads back equal, and orders
//    equal to itself and consistently against the running version.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "check.hpp"
#include "updater/release_manifest.hpp"
#include "updater/semver.hpp"

using namespace sarvelin;
using namespace sarvelin::updater;

namespace {

void check_version(const std::string& text) {
  SemVer v;
  try {
    v = SemVer::parse(text);
  } catch (const std::invalid_argument&) {
    return;
  }
  const SemVer again = SemVer::parse(v.to_string());
  FUZZ_CHECK(again == v && again.build == v.build, "a version does not read back from its printing: " + text);
  FUZZ_CHECK((v <=> v) == 0, "a version differs from itself");
  const SemVer running = SemVer::parse("2.4.3");
  FUZZ_CHECK((v < running) == (running > v) && (v == running) == (running == v), "the ordering is not consistent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    const ReleaseManifest manifest = ReleaseManifest::parse(body);
    FUZZ_CHECK(manifest.platforms.is_object(), "a manifest read without a map of platforms");
    FUZZ_CHECK(body.find('\0') == std::string_view::npos, "a body holding a NUL byte read as a manifest");
    check_version(manifest.version.rfind('v', 0) == 0 ? manifest.version.substr(1) : manifest.version);
    for (const char* key : {"linux-x86_64", "windows-x86_64", ""}) {
      try {
        (void)manifest.platform(key);
      } catch (const json_reader::ReadError&) {
      }
    }
  } catch (const json_reader::ReadError&) {
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("the manifest reader threw ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
