// The asynchronous runtime on which command tasks run, off the main loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sarvelin::bridge {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 0);  // 0: one per core, at least two
  ~WorkerPool();                              // finishes queued tasks, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> task);

  // Runs what is queued, then stops the threads. Later posts are dropped.
  void join();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sarvelin::bridge
