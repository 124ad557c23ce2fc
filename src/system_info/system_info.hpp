// Facts about the running installation for diagnostics.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/json.hpp"

namespace sarvelin::system_info {

struct SystemInfo {
  std::string os_type;
  std::string os_version;
  std::string architecture;
  std::string app_version;
  Json to_json() const;
};

struct NetworkStatus {
  bool is_online = true;
  std::string connection_type = "unknown";
  Json to_json() const;
};

struct PerformanceMetrics {
  std::uint64_t app_uptime_seconds = 0;
  std::optional<double> memory_usage_mb;
  Json to_json() const;
};

// The operating system's version: VERSION_ID of the os-release file
// (/etc/os-release, else /usr/lib/os-release), "unknown" when neither can be
// read, "" when the file has no VERSION_ID.
std::string os_version(const std::filesystem::path& os_release = {});

SystemInfo get_system_info();
NetworkStatus get_network_status();
// Whole seconds since the application's start, 0 before it was recorded.
PerformanceMetrics get_performance_metrics();

}  // namespace sarvelin::system_info
