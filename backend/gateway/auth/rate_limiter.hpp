#pragma once
// Counts attempts per key in a sliding window, in memory (one gateway
// process). `retry_after` is how many seconds the caller must wait.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace gateway {

class RateLimiter {
 public:
  struct Verdict {
    bool allowed = true;
    int retry_after_seconds = 0;
  };

  // Records an attempt under `key` unless `max_attempts` already happened in the last `window`.
  Verdict attempt(const std::string& key, int max_attempts, std::chrono::seconds window);

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> attempts_;
};

}  // namespace gateway
