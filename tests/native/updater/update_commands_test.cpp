// check_for_updates and install_update through the real dispatcher, against a
// release feed served over HTTPS on loopback, with bundles signed by minisign.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "app/command_env.hpp"
#include "bridge/bridge.hpp"
#include "update_test_support.hpp"
#include "updater/available_update.hpp"

using namespace sarvelin;
using namespace update_test;

namespace {

// The tests start no server at this database address, and the expected answers come from the
// release feed alone.
const Json kCheckArgs = {{"schoolId", "11111111-1111-1111-1111-111111111111"},
                         {"supabaseUrl", "https://127.0.0.1:9"},
                         {"supabaseKey", "anon"},
                         {"accessToken", "token"}};

// The feed and the keys are shared by the whole suite, because making them starts several
// processes. The command environment, the bridge and the installed folder are new for each test.
// Published folders and the request log therefore outlive a test: counts have to be compared with
// an earlier count, and a folder name used twice is overwritten.
struct UpdateFeedFixture : ::testing::Test {
  static inline std::unique_ptr<ScratchDir> dir;
  static inline std::unique_ptr<Feed> feed;
  static inline std::unique_ptr<SigningKey> key;
  static inline std::unique_ptr<SigningKey> other_key;

  static void SetUpTestSuite() {
    dir = std::make_unique<ScratchDir>();
    feed = std::make_unique<Feed>(dir->path);
    key = std::make_unique<SigningKey>(SigningKey::make(dir->path, "release"));
    other_key = std::make_unique<SigningKey>(SigningKey::make(dir->path, "other"));
  }
  static void TearDownTestSuite() {
    // Stops the server and waits for its exit before the folder it serves from is deleted.
    feed.reset();
    dir.reset();
  }

  // Bridge refers to both the environment and the pool, so they are declared before it and
  // destroyed after it.
  std::unique_ptr<app::CommandEnvHolder> holder = app::make_command_env();
  // More than one worker lets two commands run at the same time, which the test of a second
  // installation relies on.
  bridge::WorkerPool pool{4};
  bridge::Bridge bridge{*holder->env, pool};
  // The extra "installed" level keeps keys, certificates and the feed out of the parent folder, so
  // a leftover work folder is the only thing that could show up beside the application.
  fs::path app_dir = dir->path / "installed" / "sarvelin";

  UpdateFeedFixture() {
    bridge.set_ready();
    // Removes what the previous test installed, together with anything left beside it, before
    // version 2.4.3 is laid down again.
    fs::remove_all(app_dir.parent_path());
    write_file(app_dir / "VERSION", "2.4.3");
    write_file(app_dir / "old-only.txt", "old");
    // The environment belongs to the process and tests change it, so each test sets these values
    // anew, overwriting the old ones.
    setenv("SARVELIN_EXTRA_CA_FILE", feed->ca_file().c_str(), 1);
    setenv("SARVELIN_UPDATE_PUBKEY", key->setting().c_str(), 1);
    setenv("SARVELIN_INSTALL_DIR", app_dir.c_str(), 1);
  }

  void use_feed(const std::string& folder) {
    // Takes effect at the next command: tests switch folders between calls on the same bridge,
    // without building a new one.
    setenv("SARVELIN_UPDATE_ENDPOINT", feed->url(folder + "/latest.json").c_str(), 1);
  }

  // A release folder: latest.json naming `version`, and a bundle signed with
  // `signer` for linux-x86_64 unless `platform` says otherwise.
  void publish(const std::string& folder, const std::string& version, const SigningKey& signer,
               const std::string& platform = "linux-x86_64",
               std::vector<ArchiveEntry> entries = {{"sarvelin/VERSION", ArchiveEntry::File, "2.5.0"}}) {
    const fs::path bundle = feed->root() / folder / "sarvelin.tar.gz";
    // The bundle must be complete on disk before the manifest is built, because sign reads it from
    // there. The version in the manifest and the VERSION file inside the bundle are independent:
    // with the default entries the bundle holds 2.5.0 whatever `version` says.
    write_file(bundle, make_archive(entries));
    Json manifest = {{"version", version},
                     {"notes", "Îmbunătățiri"},
                     {"pub_date", "2026-12-01T10:00:00Z"},
                     {"platforms",
                      {{platform, {{"url", feed->url(folder + "/sarvelin.tar.gz")}, {"signature", base64(signer.sign(bundle))}}}}}};
    write_file(feed->root() / folder / "latest.json", manifest.dump());
  }

  // Sends a command through the untrusted entry point, as a local page in the main window would,
  // and waits for its answer. The update commands therefore have to be permitted to such a page
  // for these tests to pass.
  bridge::CommandOutcome call(const std::string& name, Json args = Json::object()) {
    std::promise<bridge::CommandOutcome> p;
    auto f = p.get_future();
    bridge::Invocation inv;
    inv.command = name;
    inv.args = std::move(args);
    inv.window_label = "main";
    inv.webview_label = "main";
    inv.local_page = true;
    inv.respond = [&p](bridge::CommandOutcome o) { p.set_value(std::move(o)); };
    bridge.invoke(std::move(inv));
    return f.get();
  }

  std::string installed_version() const { return read_file(app_dir / "VERSION"); }
  // Counts exact matches in the feed's log since the server started, so a caller interested in one
  // step takes the difference of two counts.
  static long requests_for(const std::string& path) {
    const auto r = feed->requests();
    return std::count(r.begin(), r.end(), path);
  }
  static long manifest_requests(const std::string& folder) { return requests_for("/" + folder + "/latest.json"); }
};

}  // namespace

TEST_F(UpdateFeedFixture, CheckOffersOnlyANewerReleaseAndKeepsItInTheSlot) {
  publish("newer", "2.5.0", *key);
  publish("equal", "2.4.3", *key);
  publish("older", "2.4.2", *key, "darwin-aarch64");  // no entry for us: the comparison comes first
  publish("prerelease", "2.4.3-rc.1", *key);
  publish("no-platform", "2.5.0", *key, "darwin-aarch64");
  // This folder has no latest.json, only the marker file, and is expected to mean "no update". A
  // folder that does not exist is expected to give a 404 error instead.
  write_file(feed->root() / "empty" / "no-content", "");

  struct Case {
    std::string folder;
    bool ok;
    std::string answer;  // the JSON answer, or the error text
  };
  // 2.4.3-rc.1 ranks below 2.4.3 and is not offered. The older and no-platform cases both lack an
  // entry for linux-x86_64, but only the second is an error, because the entry matters only once
  // the version is newer.
  const std::vector<Case> cases = {
      {"newer", true,
       R"({"available":true,"version":"2.5.0","current_version":"2.4.3","message":"Update available: v2.5.0"})"},
      {"equal", true,
       R"({"available":false,"version":null,"current_version":"2.4.3","message":"You are using the latest version"})"},
      {"older", true,
       R"({"available":false,"version":null,"current_version":"2.4.3","message":"You are using the latest version"})"},
      {"prerelease", true,
       R"({"available":false,"version":null,"current_version":"2.4.3","message":"You are using the latest version"})"},
      {"empty", true,
       R"({"available":false,"version":null,"current_version":"2.4.3","message":"You are using the latest version"})"},
      {"no-platform", false,
       "Failed to check for updates: the release manifest has no entry for the platform linux-x86_64"},
      {"missing", false, "Failed to check for updates: the release feed answered 404 Not Found"},
  };
  for (const auto& c : cases) {
    // Filling the slot first makes an empty slot afterwards meaningful: the check itself must have
    // cleared it.
    holder->pending_update.set(std::make_shared<updater::AvailableUpdate>());  // a stale find
    use_feed(c.folder);
    auto outcome = call("check_for_updates", kCheckArgs);
    ASSERT_EQ(outcome.ok, c.ok) << c.folder << ": " << outcome.error;
    EXPECT_EQ(c.ok ? outcome.value.dump() : outcome.error, c.answer) << c.folder;
    // The slot's content is pinned for successful checks only.
    if (c.ok) {
      auto slot = holder->pending_update.get();
      EXPECT_EQ(slot ? slot->version : "(empty)", c.folder == "newer" ? "2.5.0" : "(empty)") << c.folder;
    }
  }
}

TEST_F(UpdateFeedFixture, RefusesToStartWithoutAUsableKeyOrAnHttpsFeed) {
  // It does not matter whether this folder has been published, since the errors expected here come
  // from setting up the updater.
  use_feed("newer");
  setenv("SARVELIN_UPDATE_PUBKEY", "", 1);  // as in a build without a key: the build setting, which is empty here
  auto outcome = call("check_for_updates", kCheckArgs);
  EXPECT_EQ(outcome.error, "Failed to initialize updater: no public key for update signatures is configured");
  // Installing goes through the same setup as checking, so it must report the same error.
  outcome = call("install_update");
  EXPECT_EQ(outcome.error, "Failed to initialize updater: no public key for update signatures is configured");

  // With the key valid again, the plain HTTP address is the only fault left to report.
  setenv("SARVELIN_UPDATE_PUBKEY", key->setting().c_str(), 1);
  setenv("SARVELIN_UPDATE_ENDPOINT", "http://127.0.0.1:9/latest.json", 1);
  outcome = call("check_for_updates", kCheckArgs);
  EXPECT_EQ(outcome.error,
            "Failed to initialize updater: the update endpoint is not an HTTPS address: http://127.0.0.1:9/latest.json");
}

TEST_F(UpdateFeedFixture, InstallsTheCheckedReleaseWithoutAskingTheFeedAgain) {
  publish("install", "2.5.0", *key, "linux-x86_64",
          {{"sarvelin/VERSION", ArchiveEntry::File, "2.5.0"}, {"sarvelin/bin/tool", ArchiveEntry::File, "#!/bin/sh\n"}});
  use_feed("install");
  ASSERT_TRUE(call("check_for_updates", kCheckArgs).value["available"]);
  // Taken after the check, so that any further manifest request during the installation would show
  // as a higher count.
  const long asked = manifest_requests("install");

  auto outcome = call("install_update");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, "Update installed successfully. Please restart the application.");
  EXPECT_EQ(manifest_requests("install"), asked);
  EXPECT_EQ(installed_version(), "2.5.0");
  EXPECT_TRUE(fs::exists(app_dir / "bin" / "tool"));
  EXPECT_FALSE(fs::exists(app_dir / "old-only.txt"));
  // Success empties the slot, which is why the next install_update has to ask the feed once more.
  EXPECT_EQ(holder->pending_update.get(), nullptr);

  // Before a restart the running version is unchanged, so the release is offered and installed again.
  outcome = call("install_update");
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(manifest_requests("install"), asked + 1);
}

TEST_F(UpdateFeedFixture, WithoutAnEarlierCheckInstallAsksTheFeedItself) {
  publish("equal", "2.4.3", *key);
  use_feed("equal");
  // The slot of a new environment is empty, so the command does its own check. Finding nothing
  // newer is an error for an installation, while check_for_updates reports the same situation as a
  // normal answer.
  EXPECT_EQ(call("install_update").error, "No update available");

  // The earlier attempt must not stand in the way: the same environment now finds the newer
  // release and installs it in one call.
  publish("fresh", "2.5.0", *key);
  use_feed("fresh");
  auto outcome = call("install_update");
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(installed_version(), "2.5.0");
}

TEST_F(UpdateFeedFixture, AFailedInstallationChangesNothingAndKeepsTheUpdateForARetry) {
  publish("tampered", "2.5.0", *key);
  {  // changed after signing
    const auto bundle = feed->root() / "tampered" / "sarvelin.tar.gz";
    // Only the bundle is replaced. The manifest keeps the signature of the earlier bytes, which no
    // longer match.
    write_file(bundle, make_archive({{"sarvelin/VERSION", ArchiveEntry::File, "6.6.6"}}));
  }
  // The signature itself is valid, but the configured public key belongs to `key`.
  publish("wrong-key", "2.5.0", *other_key);
  // Signed correctly, so verification passes and the refusal has to come from unpacking.
  publish("escaping", "2.5.0", *key, "linux-x86_64",
          {{"sarvelin/VERSION", ArchiveEntry::File, "2.5.0"}, {"../../escaped", ArchiveEntry::File, "x"}});
  publish("unsigned", "2.5.0", *key);
  {
    auto manifest = Json::parse(read_file(feed->root() / "unsigned" / "latest.json"));
    // Changes the manifest alone. The check still succeeds with an empty signature, which is
    // judged only when the update is installed.
    manifest["platforms"]["linux-x86_64"]["signature"] = "";
    write_file(feed->root() / "unsigned" / "latest.json", manifest.dump());
  }
  publish("gone", "2.5.0", *key);
  // The manifest stays in place, so the check finds the release and the download is the step that
  // fails.
  fs::remove(feed->root() / "gone" / "sarvelin.tar.gz");

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tampered", "Failed to install update: signature verification failed: the archive does not match its signature"},
      {"wrong-key", "Failed to install update: the archive is signed with another key"},
      {"escaping", "Failed to install update: the update archive holds an unsafe path: ../../escaped"},
      {"unsigned", "Failed to install update: the signature is not a minisign signature"},
      {"gone", "Failed to install update: Download request failed with status: 404 Not Found"},
  };
  for (const auto& [folder, error] : cases) {
    use_feed(folder);
    ASSERT_TRUE(call("check_for_updates", kCheckArgs).ok) << folder;
    const auto found = holder->pending_update.get();
    auto outcome = call("install_update");
    EXPECT_FALSE(outcome.ok) << folder;
    // Compares the beginning only, which lets a message carry further detail after the expected
    // text.
    EXPECT_EQ(outcome.error.substr(0, error.size()), error) << folder;
    EXPECT_EQ(installed_version(), "2.4.3") << folder;
    EXPECT_TRUE(fs::exists(app_dir / "old-only.txt")) << folder;
    // Counted from a work folder beside app_dir, ../../escaped leads to exactly this path.
    EXPECT_FALSE(fs::exists(dir->path / "escaped")) << folder;
    // The slot must still hold the very object the check put there, not merely one with the same
    // version.
    EXPECT_EQ(holder->pending_update.get(), found) << folder << ": the update left the slot";
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(app_dir.parent_path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"sarvelin"}) << folder;
  }

  // The retry downloads again: once the feed serves a good bundle, it installs.
  publish("tampered", "2.5.0", *key);
  use_feed("tampered");
  // Replaces the find that the last case, "gone", left in the slot; otherwise the installation
  // would try that release again.
  call("check_for_updates", kCheckArgs);
  EXPECT_TRUE(call("install_update").ok);
  EXPECT_EQ(installed_version(), "2.5.0");
}

TEST_F(UpdateFeedFixture, ASecondInstallationWhileOneRunsIsRefused) {
  publish("gate", "2.5.0", *key);  // the feed holds bundle downloads under /gate/ until told
  use_feed("gate");
  ASSERT_TRUE(call("check_for_updates", kCheckArgs).ok);

  // call blocks until its answer arrives, so the first installation needs a thread of its own
  // while the test goes on.
  auto first = std::async(std::launch::async, [&] { return call("install_update"); });
  // Once the download shows in the log, the first installation is certainly under way. Without
  // this wait the second call could start first and be the one that runs.
  while (requests_for("/gate/sarvelin.tar.gz") == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(call("install_update").error, "Failed to install update: another installation is already running");

  // Opens the gate for the held download. This has to happen before first.get(), which would
  // otherwise wait for an answer that cannot come.
  write_file(feed->root() / "open-gate", "");
  auto outcome = first.get();
  EXPECT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(installed_version(), "2.5.0");
  // The feed is shared, so the gate is closed again for any later use of /gate/.
  fs::remove(feed->root() / "open-gate");
}
