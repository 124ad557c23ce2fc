// Semantic versions (major.minor.patch[-pre][+build]) and their ordering.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvelin::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  std::string build;                     // ignored by the ordering

  // Throws std::invalid_argument naming the fault when the text is no semantic version.
  static SemVer parse(std::string_view text);
  std::string to_string() const;
};

// Precedence: numbers first, then a pre-release orders below its release;
// pre-release identifiers compare numerically when both are numeric.
std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
inline bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }

}  // namespace sarvelin::updater
