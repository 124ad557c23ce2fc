// The attempt limiter: counts in a sliding window, and a flood of new keys
// neither resets a live counter nor grows memory without bound.
#include <gtest/gtest.h>

#include <string>

#include "auth/rate_limiter.hpp"

using namespace gateway;
using namespace std::chrono_literals;

TEST(RateLimiter, CountsAttemptsInASlidingWindow) {
  RateLimiter limiter;
  const auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.attempt("token:a", 3, 60s, t0 + i * 1s).allowed);
  const auto refused = limiter.attempt("token:a", 3, 60s, t0 + 10s);
  EXPECT_FALSE(refused.allowed);
  EXPECT_EQ(refused.retry_after_seconds, 51);
  EXPECT_TRUE(limiter.attempt("token:b", 3, 60s, t0 + 10s).allowed) << "another key counts on its own";
  EXPECT_TRUE(limiter.attempt("token:a", 3, 60s, t0 + 60s).allowed) << "the first attempt left the window";
  EXPECT_FALSE(limiter.attempt("token:a", 3, 60s, t0 + 60s).allowed);
}

TEST(RateLimiter, AFloodOfNewKeysDoesNotForgetALiveLimit) {
  RateLimiter limiter;  // the gateway's own capacity
  ASSERT_TRUE(limiter.attempt("recover:victim@example.ro", 1, 60s).allowed);
  ASSERT_FALSE(limiter.attempt("recover:victim@example.ro", 1, 60s).allowed);
  for (int i = 0; i < 150000; ++i) limiter.attempt("recover:junk-" + std::to_string(i) + "@example.ro", 1, 60s);
  EXPECT_FALSE(limiter.attempt("recover:victim@example.ro", 1, 60s).allowed);
  EXPECT_LE(limiter.size(), 100001u);
  // Another route keeps working while the recovery counters are full.
  EXPECT_TRUE(limiter.attempt("token:127.0.0.1:account", 30, 300s).allowed);
}

TEST(RateLimiter, WhenFullEvictsTheOldestIdleEntriesAndNeverALiveOne) {
  RateLimiter limiter(3);
  const auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  EXPECT_TRUE(limiter.attempt("recover:a", 1, 10s, t0).allowed);
  EXPECT_TRUE(limiter.attempt("recover:b", 1, 10s, t0 + 1s).allowed);
  EXPECT_TRUE(limiter.attempt("recover:c", 1, 10s, t0 + 5s).allowed);

  // a and b went idle; c still counts.
  const auto t = t0 + 12s;
  EXPECT_TRUE(limiter.attempt("recover:d", 1, 10s, t).allowed);
  EXPECT_TRUE(limiter.attempt("recover:e", 1, 10s, t).allowed);
  EXPECT_FALSE(limiter.attempt("recover:c", 1, 10s, t).allowed);

  // Full of live entries: the newcomer waits until the oldest goes idle.
  const auto full = limiter.attempt("recover:f", 1, 10s, t);
  EXPECT_FALSE(full.allowed);
  EXPECT_EQ(full.retry_after_seconds, 4);
  EXPECT_FALSE(limiter.attempt("recover:c", 1, 10s, t).allowed);
  EXPECT_FALSE(limiter.attempt("recover:d", 1, 10s, t).allowed);
  EXPECT_LE(limiter.size(), 3u);

  EXPECT_TRUE(limiter.attempt("recover:f", 1, 10s, t0 + 15s).allowed);
  EXPECT_FALSE(limiter.attempt("recover:d", 1, 10s, t0 + 15s).allowed);
}
