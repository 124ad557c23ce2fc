/*
 * Parses, prints and orders semantic versions. SemVer::parse cuts the text from the back, build
 * metadata first, then the pre-release, then the three numbers, and throws std::invalid_argument
 * at the first part that breaks the rules. The comparison leans on what parse has ensured, above
 * all that numeric identifiers carry no leading zeros. Build metadata is kept for printing but
 * plays no part in the order.
 */
#include "updater/semver.hpp"

#include <charconv>
#include <stdexcept>

namespace sarvelin::updater {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto pos = s.find(sep, start);
    // An empty piece is kept, so "1..2" gives three parts and "" gives one. The callers' checks
    // then reject stray or trailing dots.
    parts.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return parts;
}

std::uint64_t parse_number(std::string_view part, std::string_view text) {
  if (!is_digits(part)) throw std::invalid_argument("invalid version \"" + std::string(text) + "\"");
  // A lone "0" is valid, "01" is not.
  if (part.size() > 1 && part[0] == '0')
    throw std::invalid_argument("invalid leading zero in version \"" + std::string(text) + "\"");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars reports overflow instead of wrapping: 18446744073709551615 still fits, one more
  // throws.
  if (ec != std::errc() || end != part.data() + part.size())
    throw std::invalid_argument("version number too large in \"" + std::string(text) + "\"");
  return value;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_digits(a), b_num = is_digits(b);
  if (a_num && b_num) {
    // The digits are never converted, so identifiers too long for 64 bits still compare correctly:
    // "9" comes before "10" by length, "25" before "31" as text.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros, so length orders
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters, so "1" comes before "alpha".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

SemVer SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  // The "+" must be found before the "-", because build metadata may hold hyphens: "1.0.0+a-b" has
  // no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    for (auto id : split(v.build, '.'))
      if (!is_identifier(id)) throw std::invalid_argument("invalid build metadata in version \"" + std::string(text) + "\"");
    rest = rest.substr(0, plus);
  }
  // Only the first hyphen separates, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto id : split(rest.substr(dash + 1), '.')) {
      if (!is_identifier(id) || (is_digits(id) && id.size() > 1 && id[0] == '0'))
        throw std::invalid_argument("invalid pre-release in version \"" + std::string(text) + "\"");
      v.pre_release.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  auto numbers = split(rest, '.');
  if (numbers.size() != 3) throw std::invalid_argument("invalid version \"" + std::string(text) + "\"");
  v.major = parse_number(numbers[0], text);
  v.minor = parse_number(numbers[1], text);
  v.patch = parse_number(numbers[2], text);
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The identifiers "rc" and "1" come out as "-rc.1", which parse reads back to the same list.
  for (std::size_t i = 0; i < pre_release.size(); ++i) s += (i == 0 ? "-" : ".") + pre_release[i];
  if (!build.empty()) s += "+" + build;
  return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // With equal numbers the version without a pre-release is the newer one: 1.0.0 ranks above
  // 1.0.0-rc.1.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const auto n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  // Reached when all shared identifiers are equal; the longer list wins, so 1.0.0-rc comes before
  // 1.0.0-rc.1. Versions that differ only in build metadata compare as equal.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace sarvelin::updater
