// The native account of running document work, from which closing the window
// decides whether to ask: the guards across threads, the commands the
// dispatcher counts, and the page's word through its event.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "app/command_env.hpp"
#include "bridge/bridge.hpp"
#include "bridge/document_work.hpp"
#include "shell/event_hub.hpp"
#include "shell/plugins/plugin_host.hpp"

using namespace sarvelin;

namespace {

// Waits (up to a generous limit) until the condition holds; false if it never does.
template <class Condition>
bool eventually(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

TEST(DocumentWork, GuardsOnManyThreadsCountUntilTheLastEnds) {
  bridge::DocumentWork work;
  EXPECT_FALSE(work.busy());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread> threads;
  std::atomic<int> started{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      bridge::DocumentWork::Guard guard(work);
      started.fetch_add(1);
      released.wait();
    });
  ASSERT_TRUE(eventually([&] { return started.load() == 8; }));
  EXPECT_EQ(work.running_commands(), 8);
  EXPECT_TRUE(work.busy());
  release.set_value();
  for (auto& t : threads) t.join();
  EXPECT_EQ(work.running_commands(), 0);
  EXPECT_FALSE(work.busy());
}

TEST(DocumentWork, ThePageWordAloneMakesItBusyAndEndsWithItsDone) {
  bridge::DocumentWork work;
  work.set_page_busy(true);
  EXPECT_TRUE(work.busy());
  {
    bridge::DocumentWork::Guard guard(work);
    work.set_page_busy(false);
    EXPECT_TRUE(work.busy());  // a command still runs
  }
  EXPECT_FALSE(work.busy());
}

namespace {

struct CountingFixture : ::testing::Test {
  std::unique_ptr<app::CommandEnvHolder> holder = app::make_command_env();
  bridge::WorkerPool pool{2};
  bridge::Bridge bridge{*holder->env, pool};
  shell::EventHub events;
  shell::PluginHost host{*holder->env, bridge, pool, events, nullptr, {}, {}};

  CountingFixture() {
    shell::register_event_plugin(host);
    bridge.set_ready();
  }
  ~CountingFixture() override { bridge::document_work().set_page_busy(false); }

  // Runs one trusted invocation; answers how many document commands ran while it answered.
  int counted_while_answering(const std::string& name, Json args) {
    std::promise<int> counted;
    auto answer = counted.get_future();
    bridge::Invocation inv;
    inv.command = name;
    inv.args = std::move(args);
    inv.respond = [&counted](bridge::CommandOutcome) { counted.set_value(bridge::document_work().running_commands()); };
    bridge.invoke_trusted(std::move(inv));
    return answer.get();
  }
};

}  // namespace

TEST_F(CountingFixture, DocumentCommandsCountUntilAnsweredOthersNever) {
  struct Case {
    const char* command;
    Json args;
    int counted;
  };
  // Arguments that fail at once: the count does not depend on the work succeeding.
  const std::vector<Case> cases = {
      {"generate_document_pdf", Json::object(), 1},
      {"generate_pdf_from_html", Json::object(), 1},
      {"save_and_open_pdf", {{"pdfBase64", "bm90IGEgcGRm"}, {"filename", "x.pdf"}}, 1},
      {"download_document", {{"filePath", "/nonexistent/x.pdf"}}, 1},
      {"generate_contract_pdf", Json::object(), 1},
      {"generate_receipt_pdf", Json::object(), 1},
      {"open_document", {{"filePath", "/nonexistent/x.pdf"}}, 0},
      {"print_document", {{"filePath", "/nonexistent/x.pdf"}}, 0},
      {"delete_document_file", {{"filePath", "/nonexistent/x.pdf"}}, 0},
      {"list_template_files", Json::object(), 0},
      {"health_check", Json::object(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(counted_while_answering(c.command, c.args), c.counted);
    EXPECT_TRUE(eventually([] { return bridge::document_work().running_commands() == 0; }));
  }
}

TEST_F(CountingFixture, ThePageSaysThroughItsEventWhenItsOwnWorkRuns) {
  struct Case {
    const char* event;
    Json payload;
    bool busy;
  };
  const std::vector<Case> cases = {
      {"document-work", true, true},
      {"document-work", false, false},
      {"document-work", true, true},
      {"document-work", "false", false},  // only a true boolean means busy
      {"other-event", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.payload.dump());
    counted_while_answering("plugin:event|emit", {{"event", c.event}, {"payload", c.payload}});
    EXPECT_EQ(bridge::document_work().busy(), c.busy);
  }
}
