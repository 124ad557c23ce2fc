/*
 * Runs queued jobs on a pool that grows from the resident count to a ceiling and shrinks again
 * when idle. enqueue() adds a job and, if needed, a thread; work() is the loop of each thread. A
 * surplus thread cannot join itself, so it leaves its id in ended_ for a later enqueue() to reap.
 */
#include "http/connection_workers.hpp"

#include <algorithm>
#include <chrono>

namespace gateway::http {

ConnectionWorkers::ConnectionWorkers(std::size_t resident, std::size_t most)
    : resident_(resident), most_(std::max(resident, most)) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < resident_; ++i) threads_.emplace_back([this] { work(); });
}

ConnectionWorkers::~ConnectionWorkers() { shutdown(); }

void ConnectionWorkers::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    reap();
    jobs_.push_back(std::move(fn));
    // Compares with the queue length, not with zero, because a notified thread still counts as
    // idle until it wakes: one idle thread and two queued jobs start another thread.
    if (idle_ < jobs_.size() && threads_.size() < most_) threads_.emplace_back([this] { work(); });
  }
  changed_.notify_one();
}

void ConnectionWorkers::shutdown() {
  std::list<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out of the member so that joining happens without the mutex, which the workers need to
    // finish.
    threads.swap(threads_);
    ended_.clear();
  }
  changed_.notify_all();
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

void ConnectionWorkers::reap() {
  if (ended_.empty()) return;
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (std::find(ended_.begin(), ended_.end(), it->get_id()) != ended_.end()) {
      it->join();  // it has left work() already or is about to
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  ended_.clear();
}

void ConnectionWorkers::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woke = changed_.wait_for(lock, std::chrono::minutes(1), [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // Tested before stopping_, so jobs already queued still run during shutdown.
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (stopping_) return;
    // Ended threads stay in threads_ until reaped, hence the subtraction: with 8 resident, 10
    // listed and 1 ended, 9 > 8 lets this one go, and the next stays.
    if (!woke && threads_.size() - ended_.size() > resident_) {
      ended_.push_back(std::this_thread::get_id());
      return;
    }
  }
}

}  // namespace gateway::http
