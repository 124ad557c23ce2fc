/*
 * Keeps recent attempt times per key and decides whether another attempt fits. Each scope pairs a
 * map of entries with a list of map iterators in order of use, and both must change together under
 * the mutex.
 */
#include "auth/rate_limiter.hpp"

#include <algorithm>

namespace gateway {

namespace {
int seconds_until(RateLimiter::Clock::time_point when, RateLimiter::Clock::time_point now) {
  // Truncation plus one never tells a waiting caller zero: 2.4 seconds becomes 3.
  return int(std::chrono::duration_cast<std::chrono::seconds>(when - now).count()) + 1;
}
}  // namespace

void RateLimiter::evict_idle(Scope& scope, Clock::time_point now, std::size_t limit) {
  while (limit-- > 0 && !scope.by_use.empty() && scope.by_use.front()->second.idle(now)) {
    // The map entry goes first, because the list node holds the iterator needed to erase it.
    scope.entries.erase(scope.by_use.front());
    scope.by_use.pop_front();
  }
}

RateLimiter::Verdict RateLimiter::attempt(const std::string& key, int max_attempts, std::chrono::seconds window,
                                          Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Scope& scope = scopes_[key.substr(0, key.find(':'))];
  // A little housekeeping on every call keeps idle keys from piling up.
  evict_idle(scope, now, 2);

  auto it = scope.entries.find(key);
  if (it == scope.entries.end()) {
    if (scope.entries.size() >= capacity_) evict_idle(scope, now, scope.entries.size());
    if (scope.entries.size() >= capacity_) {
      // Every remembered key is still counting: forgetting one would lift its limit.
      const Entry& oldest = scope.by_use.front()->second;
      // The front entry survived eviction, so it is not idle and its times cannot be empty.
      return {false, seconds_until(oldest.times.back() + oldest.window, now)};
    }
    it = scope.entries.emplace(key, Entry{}).first;
    it->second.use = scope.by_use.insert(scope.by_use.end(), it);
  }

  Entry& entry = it->second;
  entry.window = std::max(entry.window, Clock::duration(window));
  const auto live_from = std::find_if(entry.times.begin(), entry.times.end(),
                                      [&](Clock::time_point t) { return now - t < Clock::duration(window); });
  entry.times.erase(entry.times.begin(), live_from);
  // With a limit of 3 per 60 seconds and attempts at 0, 10 and 20, a call at 30 is refused with 31
  // seconds to wait. Refused calls are not recorded.
  if (int(entry.times.size()) >= max_attempts)
    return {false, seconds_until(entry.times.front() + Clock::duration(window), now)};

  entry.times.push_back(now);
  scope.by_use.splice(scope.by_use.end(), scope.by_use, entry.use);
  return {};
}

std::size_t RateLimiter::size() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [name, scope] : scopes_) n += scope.entries.size();
  return n;
}

}  // namespace gateway
