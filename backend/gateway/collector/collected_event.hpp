#pragma once
// One usage event as the interface's analytics client sends it to the local
// collector: {"app_key", "app_version", "event", "props"}. Reading checks every
// field, so only well-formed events reach the database.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace gateway::collector {

// The collector accepts no event bigger than this (a usage event is a few hundred bytes).
constexpr std::size_t kMaxEventBytes = 4 * 1024;

struct CollectedEvent {
  std::string app_key;
  std::string app_version;
  std::string name;
  nlohmann::json props = nlohmann::json::object();
};

struct EventRead {
  std::optional<CollectedEvent> event;
  std::string problem;  // why the body was refused, when `event` is empty
  int status = 400;     // the answer's status for a refused body
};

EventRead read_event(std::string_view body);

}  // namespace gateway::collector
