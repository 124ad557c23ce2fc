// Document work running now, so that closing the window can ask first without
// a round trip to the page: the document commands count themselves while they
// are queued or run (the dispatcher holds a guard for each), and the page says
// when its own steps around them run (reading what goes into a document before
// the native call, storing its record after it).
#pragma once

#include <atomic>
#include <string_view>

namespace sarvelin::bridge {

// The event the page emits (through "plugin:event|emit") with `true` when its
// own document work starts and `false` when it ends.
inline constexpr std::string_view kDocumentWorkEvent = "document-work";

class DocumentWork {
 public:
  // Counts one running command from construction to destruction.
  class Guard {
   public:
    explicit Guard(DocumentWork& work) : work_(work) { work_.commands_.fetch_add(1, std::memory_order_acq_rel); }
    ~Guard() { work_.commands_.fetch_sub(1, std::memory_order_acq_rel); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    DocumentWork& work_;
  };

  int running_commands() const { return commands_.load(std::memory_order_acquire); }

  // The page's own word: advisory only, since the page is not trusted. A page
  // that never says "done" only makes closing ask; the user still decides.
  void set_page_busy(bool busy) { page_busy_.store(busy, std::memory_order_release); }
  bool page_busy() const { return page_busy_.load(std::memory_order_acquire); }

  // True while a document command runs or the page says its document work does.
  bool busy() const { return running_commands() > 0 || page_busy(); }

 private:
  std::atomic<int> commands_{0};
  std::atomic<bool> page_busy_{false};
};

// The process's one account of document work.
DocumentWork& document_work();

}  // namespace sarvelin::bridge
