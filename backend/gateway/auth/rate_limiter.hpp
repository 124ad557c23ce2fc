#pragma once
// Counts attempts per key in a sliding window, in memory (one gateway
// process). `retry_after` is how many seconds the caller must wait.
//
// Keys are grouped by their scope (the text before the first ':'), each
// scope holding at most `capacity_per_scope` keys, so a flood on one route
// cannot crowd out another route's counters. When a scope is full the
// entries that have gone idle longest are evicted; a key whose window still
// holds attempts is never dropped: while every entry is live, a new key is
// refused until the oldest one goes idle.
#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace gateway {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Verdict {
    bool allowed = true;
    int retry_after_seconds = 0;
  };

  explicit RateLimiter(std::size_t capacity_per_scope = 100000) : capacity_(capacity_per_scope) {}

  // Records an attempt under `key` unless `max_attempts` already happened in the last `window`.
  Verdict attempt(const std::string& key, int max_attempts, std::chrono::seconds window) {
    return attempt(key, max_attempts, window, Clock::now());
  }
  Verdict attempt(const std::string& key, int max_attempts, std::chrono::seconds window, Clock::time_point now);

  // Keys currently remembered, over all scopes.
  std::size_t size() const;

 private:
  struct Entry;
  using Entries = std::map<std::string, Entry>;
  struct Entry {
    std::vector<Clock::time_point> times;  // oldest first
    Clock::duration window{};
    std::list<Entries::iterator>::iterator use;  // place in the scope's least-recently-used order
    bool idle(Clock::time_point now) const { return times.empty() || now - times.back() >= window; }
  };
  struct Scope {
    Entries entries;
    std::list<Entries::iterator> by_use;  // least recently used first
  };

  // Drops idle entries from the least recently used end, at most `limit` of them.
  static void evict_idle(Scope& scope, Clock::time_point now, std::size_t limit);

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::map<std::string, Scope> scopes_;
};

}  // namespace gateway
