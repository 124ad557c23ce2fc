// The connection threads: a job that finds no free thread gets a new one, so
// blocked jobs (slow clients) never hold up the next, up to the ceiling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http/connection_workers.hpp"

using namespace gateway::http;

TEST(ConnectionWorkers, BlockedJobsDoNotHoldUpTheNext) {
  ConnectionWorkers workers(2, 64);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> blocked{0}, quick{0};
  for (int i = 0; i < 40; ++i)
    workers.enqueue([&] {
      ++blocked;
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    });
  workers.enqueue([&] { ++quick; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each job runs on a thread of its own, so the quick one may finish before the last blocked
  // ones have started: wait for all of them.
  while ((quick == 0 || blocked < 40) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(quick, 1);
  EXPECT_EQ(blocked, 40);
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  workers.shutdown();
}

TEST(ConnectionWorkers, PastTheCeilingJobsWaitTheirTurn) {
  ConnectionWorkers workers(1, 3);
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i)
    workers.enqueue([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++done;
    });
  workers.shutdown();  // finishes what was queued
  EXPECT_EQ(done, 20);
}
