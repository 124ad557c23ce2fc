/*
 * Gathers platform, version, uptime and network facts into small structs that each turn themselves
 * into a JSON object. The platform names are fixed at compile time, the system's version is read
 * from disk on each call, and the uptime is measured from the recorded start. The network status
 * is the struct's defaults, with no probing.
 */
#include "system_info/system_info.hpp"

#include <chrono>
#include <fstream>
#include <string>

#include "app/start_time.hpp"
#include "config/app_config.hpp"

namespace sarvelin::system_info {
namespace {

constexpr const char* build_os() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "macos";
#else
  return "unknown";
#endif
}

constexpr const char* build_architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

std::string trim(const std::string& s) {
  const auto* ws = " \t\r\n";
  const auto begin = s.find_first_not_of(ws);
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(ws) - begin + 1);
}

// A shell-style value: quotes removed, backslash escapes undone.
std::string unquote(const std::string& raw) {
  std::string v = trim(raw);
  // The size test keeps a lone quote, which is its own front and back, from counting as a pair.
  if (v.size() < 2 || (v.front() != '"' && v.front() != '\'') || v.back() != v.front()) return v;
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    // Only double quotes have escapes: "a\"b" becomes a"b. A backslash right before the closing
    // quote is kept, since skipping it would copy that quote.
    if (v[i] == '\\' && v.front() == '"' && i + 2 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

}  // namespace

Json SystemInfo::to_json() const {
  Json j = Json::object();
  j["os_type"] = os_type;
  j["os_version"] = os_version;
  j["architecture"] = architecture;
  j["app_version"] = app_version;
  return j;
}

Json NetworkStatus::to_json() const {
  Json j = Json::object();
  j["is_online"] = is_online;
  j["connection_type"] = connection_type;
  return j;
}

Json PerformanceMetrics::to_json() const {
  Json j = Json::object();
  j["app_uptime_seconds"] = app_uptime_seconds;
  // An unmeasured value stays in the object as null, so the key is present either way.
  j["memory_usage_mb"] = memory_usage_mb ? Json(*memory_usage_mb) : Json(nullptr);
  return j;
}

std::string os_version(const std::filesystem::path& os_release) {
  std::ifstream in;
  if (!os_release.empty()) {
    in.open(os_release);
  } else {
    in.open("/etc/os-release");
    if (!in) in.open("/usr/lib/os-release");
  }
  if (!in) return "unknown";
  std::string line;
  while (std::getline(in, line)) {
    // Matches only at the start of a line, and the first match wins; 11 is the prefix's length, so
    // VERSION_ID="24.04" gives 24.04.
    if (line.rfind("VERSION_ID=", 0) == 0) return unquote(line.substr(11));
  }
  return "";
}

SystemInfo get_system_info() {
  return SystemInfo{build_os(), os_version(), build_architecture(), config::app_config().version};
}

NetworkStatus get_network_status() { return NetworkStatus{}; }

PerformanceMetrics get_performance_metrics() {
  PerformanceMetrics m;
  if (auto start = app::app_start_time()) {
    const auto elapsed = std::chrono::steady_clock::now() - *start;
    // Rounded down: 59.9 seconds count as 59.
    m.app_uptime_seconds = static_cast<std::uint64_t>(std::chrono::floor<std::chrono::seconds>(elapsed).count());
  }
  return m;
}

}  // namespace sarvelin::system_info
