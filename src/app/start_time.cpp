/*
 * Publishes one instant without a lock: the first recorder wins a claim, stores the ticks, then
 * raises the flag that readers test first.
 */
#include "app/start_time.hpp"

#include <atomic>

namespace sarvelin::app {
namespace {
std::atomic<bool> g_set{false};
std::atomic<std::chrono::steady_clock::rep> g_ticks{0};
}  // namespace

void record_app_start_time() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  bool expected = false;
  static std::atomic<bool> claimed{false};
  if (claimed.compare_exchange_strong(expected, true)) {
    g_ticks.store(ticks, std::memory_order_relaxed);
    // Pairs with the acquire load in app_start_time: whoever sees true also sees the ticks.
    g_set.store(true, std::memory_order_release);
  }
}

std::optional<MonotonicInstant> app_start_time() {
  if (!g_set.load(std::memory_order_acquire)) return std::nullopt;
  return MonotonicInstant(std::chrono::steady_clock::duration(g_ticks.load(std::memory_order_relaxed)));
}

}  // namespace sarvelin::app
