/*
 * Checks the command table, the page's allow list, and the path of an invocation through the
 * bridge: held until the bridge is ready, then tested for permission unless trusted, then looked
 * up, then its arguments read. Each stage has its own error wording, and the tests use those texts
 * to tell where an invocation stopped. The fixture turns the asynchronous answer into a plain
 * return value.
 */
#include <gtest/gtest.h>

#include <future>

#include "app/command_env.hpp"
#include "bridge/bridge.hpp"
#include "bridge/command_table.hpp"

using namespace sarvelin;

namespace {

// Member order matters: the bridge refers to the environment and the pool, so it is declared last
// and destroyed first. The constructor marks it ready because otherwise call() would wait for an
// answer that is being held back.
struct BridgeFixture : ::testing::Test {
  std::unique_ptr<app::CommandEnvHolder> holder = app::make_command_env();
  bridge::WorkerPool pool{2};
  bridge::Bridge bridge{*holder->env, pool};

  BridgeFixture() { bridge.set_ready(); }

  // Sends one invocation and blocks until it is answered. The defaults describe the application's
  // own page in the main window, without trust.
  bridge::CommandOutcome call(const std::string& name, Json args, bool trusted = false,
                              std::string window = "main", bool local = true) {
    std::promise<bridge::CommandOutcome> p;
    auto f = p.get_future();
    bridge::Invocation inv;
    inv.command = name;
    inv.args = std::move(args);
    inv.window_label = window;
    inv.webview_label = window;
    inv.local_page = local;
    // The callback refers to the promise in this stack frame, which f.get() keeps alive until an
    // answer arrives. It must be called exactly once: without a call the test hangs, and a second
    // set_value throws.
    inv.respond = [&p](bridge::CommandOutcome o) { p.set_value(std::move(o)); };
    if (trusted)
      bridge.invoke_trusted(std::move(inv));
    else
      bridge.invoke(std::move(inv));
    return f.get();
  }
};

}  // namespace

TEST(CommandTable, RegistersTheTwentySixCommandsOnce) {
  auto table = bridge::command_table();
  ASSERT_EQ(table.size(), 26u);
  // A set drops repeats, so 26 names from 26 entries mean that no name is registered twice.
  std::set<std::string_view> names;
  for (const auto& c : table) names.insert(c.name);
  EXPECT_EQ(names.size(), 26u);
  int at_once = 0;
  // Each comparison adds 0 or 1.
  for (const auto& c : table) at_once += c.runs == bridge::Runs::AtOnce;
  EXPECT_EQ(at_once, 4);
}

TEST(Permissions, AllowListResolvesToTwelveCommandsAndTheirPluginGrants) {
  const auto& commands = bridge::allow_list().commands();
  // 12 application commands and 107 plugin commands: the page may not start
  // the converter (or any program) through the shell plugin.
  EXPECT_EQ(commands.size(), 119u);
  int app_commands = 0;
  // Counts names that do not begin with "plugin:"; the remaining 107 are the plugin grants.
  for (const auto& c : commands) app_commands += c.rfind("plugin:", 0) != 0;
  EXPECT_EQ(app_commands, 12);
  EXPECT_EQ(commands.count("plugin:shell|execute"), 0u);
  EXPECT_EQ(commands.count("plugin:shell|open"), 1u);
}

TEST_F(BridgeFixture, RefusesBeforeDispatchAndDispatchesGrantedOrTrusted) {
  struct Case {
    std::string name;
    bool trusted;
    std::string window;
    bool local;
    bool ok;
    std::string text;  // answer text or error
  };
  // An unknown command from the page gets the ACL text, and "not found" appears only for a trusted
  // call, so permission is decided before the lookup. open_document is granted to the page, yet
  // another window, a non-local page or different letter case is refused.
  const std::vector<Case> cases = {
      {"health_check", false, "main", true, false, "Command health_check not allowed by ACL"},
      {"health_check", true, "main", true, true, "\"OK\""},
      {"no_such_command", false, "main", true, false, "Command no_such_command not allowed by ACL"},
      {"no_such_command", true, "main", true, false, "Command no_such_command not found"},
      {"record_update_check", false, "main", true, false, "Command record_update_check not allowed by ACL"},
      {"generate_contract_pdf", false, "main", true, false, "Command generate_contract_pdf not allowed by ACL"},
      {"open_document", false, "other", true, false, "Command open_document not allowed by ACL"},
      {"open_document", false, "main", false, false, "Command open_document not allowed by ACL"},
      {"Open_Document", false, "main", true, false, "Command Open_Document not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto out = call(c.name, Json::object(), c.trusted, c.window, c.local);
    EXPECT_EQ(out.ok, c.ok) << c.name;
    // Successful values are compared as dumped JSON, which is why the expected OK carries its own
    // quotes.
    EXPECT_EQ(out.ok ? out.value.dump() : out.error, c.text) << c.name;
  }
}

TEST_F(BridgeFixture, ArgumentErrorsCarryTheCommandAndKey) {
  // Sent without trust: the command is granted, so the call passes the permission test and fails
  // on its arguments.
  auto missing = call("open_document", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error,
            "invalid args `filePath` for command `open_document`: command open_document missing required key filePath");

  // schoolId is the first argument the command reads, so the fault comes before an updater is
  // built or a request sent.
  auto wrong_type = call("check_for_updates", Json{{"schoolId", 5}, {"supabaseUrl", "u"}, {"supabaseKey", "k"},
                                                   {"accessToken", "t"}});
  EXPECT_FALSE(wrong_type.ok);
  EXPECT_EQ(wrong_type.error,
            "invalid args `schoolId` for command `check_for_updates`: invalid type: integer `5`, expected a string");
}

TEST_F(BridgeFixture, HeldInvocationsAreServedOnlyAfterSetup) {
  bridge::WorkerPool pool2{1};
  // A second bridge is needed because the fixture's own is already ready.
  bridge::Bridge late{*holder->env, pool2};
  std::promise<bridge::CommandOutcome> p;
  auto f = p.get_future();
  bridge::Invocation inv;
  inv.command = "health_check";
  inv.respond = [&p](bridge::CommandOutcome o) { p.set_value(std::move(o)); };
  late.invoke_trusted(std::move(inv));
  // A slow machine cannot make this fail, since delay also ends in a timeout; an answer within 50
  // ms means the invocation was not held.
  EXPECT_EQ(f.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  late.set_ready();
  EXPECT_EQ(f.get().value, "OK");
}
