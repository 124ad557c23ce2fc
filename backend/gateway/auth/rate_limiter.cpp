#include "auth/rate_limiter.hpp"

namespace gateway {

RateLimiter::Verdict RateLimiter::attempt(const std::string& key, int max_attempts, std::chrono::seconds window) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  if (attempts_.size() > 100000) attempts_.clear();  // bounded memory under a flood
  auto& times = attempts_[key];
  while (!times.empty() && now - times.front() >= window) times.pop_front();
  if (int(times.size()) >= max_attempts) {
    const auto wait = std::chrono::duration_cast<std::chrono::seconds>(times.front() + window - now).count() + 1;
    return {false, int(wait)};
  }
  times.push_back(now);
  return {};
}

}  // namespace gateway
