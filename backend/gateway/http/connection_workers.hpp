#pragma once
// The threads that serve connections. The HTTP library holds one thread per
// open connection for as long as it lives (waiting for the next request of a
// kept-alive connection, or for a slow client's next header line), so a fixed
// small pool lets a few dozen idle or slow clients shut everyone else out.
// Here a connection that finds no free thread gets a new one, up to a ceiling
// well above what loopback clients open; threads beyond the resident ones end
// after a minute without work.
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace gateway::http {

class ConnectionWorkers : public httplib::TaskQueue {
 public:
  ConnectionWorkers(std::size_t resident, std::size_t most);
  ~ConnectionWorkers() override;
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void work();
  void reap();  // with mutex_ held: joins threads that ended

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::list<std::thread> threads_;
  std::vector<std::thread::id> ended_;
  std::size_t idle_ = 0, resident_, most_;
  bool stopping_ = false;
};

}  // namespace gateway::http
