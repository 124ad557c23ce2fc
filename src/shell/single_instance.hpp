// One running instance per user: a second start hands its deep links to the
// first over a local socket and exits.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sarvelin::shell {

class SingleInstance {
 public:
  // One instance per application data folder of this user.
  SingleInstance(const std::string& identifier, const std::string& data_dir);
  ~SingleInstance();

  // True when another instance took `urls`; this process should then exit.
  bool hand_over(const std::vector<std::string>& urls);

  // Becomes the running instance; `on_urls` is called on the main loop for
  // every later start's links.
  void listen(std::function<void(std::vector<std::string>)> on_urls);

  // Gives up the name (before a restart, so the new instance can take it).
  void release();

 private:
  std::string address_;
  int listen_fd_ = -1;
  unsigned watch_ = 0;
  std::function<void(std::vector<std::string>)> on_urls_;
};

}  // namespace sarvelin::shell
