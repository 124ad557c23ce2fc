// The one piece of state that commands share: the update found by the last
// check that found one, kept until an installation succeeds.
#pragma once

#include <memory>
#include <mutex>

namespace sarvelin::updater {
struct AvailableUpdate;  // defined by the updater
}

namespace sarvelin::app {

class PendingUpdate {
 public:
  std::shared_ptr<const updater::AvailableUpdate> get() const {
    std::lock_guard lock(mutex_);
    return slot_;
  }
  void set(std::shared_ptr<const updater::AvailableUpdate> update) {
    std::lock_guard lock(mutex_);
    slot_ = std::move(update);
  }
  void clear() { set(nullptr); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const updater::AvailableUpdate> slot_;
};

}  // namespace sarvelin::app
