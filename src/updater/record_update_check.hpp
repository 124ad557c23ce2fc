// Tells the backend which version the school runs and when it last looked for
// updates: a PATCH of the school's own row in `schools`, made with the user's
// access token so that the backend's row rules decide whether it may.
#pragma once

#include <chrono>
#include <string>

namespace sarvelin::updater {

// Throws std::runtime_error with the full error text ("Failed to update
// record: 401 Unauthorized", ...) when the row was not changed.
void record_update_check(const std::string& school_id, const std::string& current_version,
                         const std::string& backend_url, const std::string& backend_key,
                         const std::string& access_token);

// Runs record_update_check on a thread of its own; a failure is written to
// standard error only.
void record_update_check_detached(std::string school_id, std::string current_version, std::string backend_url,
                                  std::string backend_key, std::string access_token);

// RFC 3339 in UTC with "+00:00": fraction in 3, 6 or 9 digits, none when zero.
std::string rfc3339_utc(std::chrono::system_clock::time_point instant);

// Every byte except letters, digits, "-", "_", "." and "~" as %XX.
std::string percent_encode(const std::string& text);

}  // namespace sarvelin::updater
