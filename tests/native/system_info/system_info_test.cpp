/*
 * Feeds hand-written os-release files to the version lookup, then sends the system commands
 * through a real bridge and compares their answers. The second test uses one helper for both entry
 * points of the bridge, so the same call shows an answer from the trusted one and a refusal from
 * the other.
 */
#include "system_info/system_info.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "app/command_env.hpp"
#include "app/start_time.hpp"
#include "bridge/bridge.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

TEST(SystemInfo, ReadsTheVersionFromOsRelease) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sarvelin-os-release-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "12"},
      {"NAME=Fedora\nVERSION_ID=39\n", "39"},
      {"NAME=\"Ubuntu\"\nVERSION_ID='22.04'\n", "22.04"},
      {"NAME=\"Arch Linux\"\nID=arch\n", ""},  // rolling releases have no version
  };
  for (const auto& [content, version] : cases) {
    // The stream is a temporary: it truncates the previous case's text and is flushed and closed
    // at the end of this statement, before os_version opens the file.
    std::ofstream(dir / "os-release") << content;
    EXPECT_EQ(system_info::os_version(dir / "os-release"), version) << content;
  }
  // A file that cannot be found gives "unknown", while a readable file without VERSION_ID gives an
  // empty string, as in the Arch case.
  EXPECT_EQ(system_info::os_version(dir / "missing"), "unknown");
  fs::remove_all(dir);
}

TEST(SystemInfo, CommandsAnswerTheirRecordsToNativeCallersOnly) {
  app::record_app_start_time();
  auto holder = app::make_command_env();
  bridge::WorkerPool pool{1};
  bridge::Bridge bridge{*holder->env, pool};
  bridge.set_ready();
  auto call = [&](const std::string& name, bool trusted) {
    std::promise<bridge::CommandOutcome> p;
    bridge::Invocation inv;
    inv.command = name;
    inv.args = Json::object();
    inv.window_label = inv.webview_label = "main";
    inv.local_page = true;
    inv.respond = [&p](bridge::CommandOutcome o) { p.set_value(std::move(o)); };
    trusted ? bridge.invoke_trusted(std::move(inv)) : bridge.invoke(std::move(inv));
    // Blocks until respond has delivered the outcome, which makes the call synchronous for the
    // test.
    return p.get_future().get();
  };

  const auto info = call("get_system_info", true).value;
  // Json keeps insertion order, so comparing the dumped text pins the order of the fields as well
  // as their values.
  EXPECT_EQ(info.dump(), Json({{"os_type", "linux"},
                               {"os_version", system_info::os_version()},
                               {"architecture", "x86_64"},
                               {"app_version", "2.4.3"}})
                             .dump());
  EXPECT_EQ(call("get_network_status", true).value.dump(), R"({"is_online":true,"connection_type":"unknown"})");
  const auto metrics = call("get_performance_metrics", true).value;
  EXPECT_TRUE(metrics["app_uptime_seconds"].is_number_unsigned());
  EXPECT_TRUE(metrics["memory_usage_mb"].is_null());
  EXPECT_EQ(metrics.begin().key(), "app_uptime_seconds");

  // The invocation is the same as above except for the entry point, so the refusal depends on that
  // alone.
  for (const char* name : {"get_system_info", "get_network_status", "get_performance_metrics", "health_check"})
    EXPECT_EQ(call(name, false).error, std::string("Command ") + name + " not allowed by ACL");
}
