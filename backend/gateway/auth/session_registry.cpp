#include "auth/session_registry.hpp"

namespace gateway {

bool SessionRegistry::is_live(const std::string& session_id, const std::function<bool()>& lookup) {
  {
    std::lock_guard lock(mutex_);
    auto it = known_.find(session_id);
    if (it != known_.end() && (!it->second.live || Clock::now() - it->second.checked < recheck_after_))
      return it->second.live;
  }
  const bool live = lookup();  // no lock held while the database answers
  std::lock_guard lock(mutex_);
  auto it = known_.find(session_id);
  if (it != known_.end()) {
    // An end reported while the lookup ran wins over the lookup's older answer.
    if (!it->second.live) return false;
    it->second = {live, Clock::now()};
    return live;
  }
  if (known_.size() >= capacity_) make_room();
  known_.emplace(session_id, Known{live, Clock::now()});
  return live;
}

void SessionRegistry::ended(const std::vector<std::string>& session_ids) {
  std::lock_guard lock(mutex_);
  for (const auto& id : session_ids) {
    if (known_.size() >= capacity_ && !known_.count(id)) make_room();
    known_[id] = {false, Clock::now()};
  }
}

// Forgetting is always safe: the database answers again. Answers past their
// recheck time go first, then everything.
void SessionRegistry::make_room() {
  const auto now = Clock::now();
  for (auto it = known_.begin(); it != known_.end();)
    it = it->second.live && now - it->second.checked >= recheck_after_ ? known_.erase(it) : std::next(it);
  if (known_.size() > capacity_ / 2) known_.clear();
}

}  // namespace gateway
