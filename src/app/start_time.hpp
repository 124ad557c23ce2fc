// APP_START_TIME: the monotonic instant of the setup step, set once.
#pragma once

#include <chrono>
#include <optional>

namespace sarvelin::app {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// Stores now() unless a value is already set; later calls keep the first.
void record_app_start_time();
std::optional<MonotonicInstant> app_start_time();

}  // namespace sarvelin::app
