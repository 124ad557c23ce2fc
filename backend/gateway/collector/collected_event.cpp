/*
 * Checks an analytics event's raw body and turns it into a CollectedEvent, or into a refusal
 * carrying a message and status for the sender. Checks run in a fixed order and the first failure
 * ends the reading, so a caller sees one problem at a time.
 */
#include "collector/collected_event.hpp"

#include <regex>

#include "core/json_reader.hpp"

namespace gateway::collector {

namespace {

using nlohmann::json;

// A letter, "-", a two-letter region, "-", ten digits.
bool is_app_key(const std::string& key) {
  static const std::regex pattern("^[A-Za-z]-[A-Za-z]{2}-[0-9]{10}$");
  return std::regex_match(key, pattern);
}

bool is_event_name(const std::string& name) {
  // One to 64 characters, starting with a lowercase letter: "page_view" passes, "2page" does not.
  static const std::regex pattern("^[a-z][a-z0-9_]{0,63}$");
  return std::regex_match(name, pattern);
}

// Returns null for both a missing and a non-string field. The pointer refers into body, so it must
// not outlive it.
const json* text_field(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? &*it : nullptr;
}

EventRead refuse(std::string problem, int status = 400) { return EventRead{std::nullopt, std::move(problem), status}; }

}  // namespace

EventRead read_event(std::string_view body) {
  // Size is tested before parsing, so an oversized body costs no JSON work.
  if (body.size() > kMaxEventBytes) return refuse("Evenimentul este prea mare.", 413);
  JsonRead read = read_json(body);
  if (read.problem != JsonProblem::none || !read.value.is_object()) return refuse("Evenimentul nu este un obiect JSON.");
  const json& value = read.value;

  CollectedEvent event;
  const json* key = text_field(value, "app_key");
  if (!key || !is_app_key(key->get<std::string>())) return refuse("Cheia aplicației lipsește sau nu este validă.");
  event.app_key = key->get<std::string>();
  const json* version = text_field(value, "app_version");
  // The limit of 64 counts bytes, not characters.
  if (!version || version->get<std::string>().empty() || version->get<std::string>().size() > 64)
    return refuse("Versiunea aplicației lipsește sau nu este validă.");
  event.app_version = version->get<std::string>();
  const json* name = text_field(value, "event");
  if (!name || !is_event_name(name->get<std::string>())) return refuse("Numele evenimentului lipsește sau nu este valid.");
  event.name = name->get<std::string>();
  auto props = value.find("props");
  // Missing or null props keep the default empty object, so later code can dump them without a
  // check.
  if (props != value.end() && !props->is_null()) {
    if (!props->is_object()) return refuse("Proprietățile evenimentului trebuie să fie un obiect.");
    event.props = *props;
  }
  return EventRead{std::move(event), {}, 0};
}

}  // namespace gateway::collector
