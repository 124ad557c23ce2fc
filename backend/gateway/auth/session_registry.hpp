#pragma once
// Whether a session an access token names is still live, asked on every
// request with a user's token. The database holds the truth; answers are kept
// for a few seconds so that a busy client costs no extra query per request.
// The gateway ends sessions itself (sign-out, password change, a reused
// refresh token) and reports them here at once, so those refuse the very
// next request; an ended session never comes back to life.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gateway {

class SessionRegistry {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SessionRegistry(std::chrono::seconds recheck_after = std::chrono::seconds(5),
                           std::size_t capacity = 100000)
      : recheck_after_(recheck_after), capacity_(capacity) {}

  // Answers from memory while fresh, otherwise asks `lookup` (true: live).
  bool is_live(const std::string& session_id, const std::function<bool()>& lookup);

  void ended(const std::vector<std::string>& session_ids);

 private:
  struct Known {
    bool live = false;
    Clock::time_point checked;
  };
  void make_room();

  std::chrono::seconds recheck_after_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, Known> known_;
};

}  // namespace gateway
