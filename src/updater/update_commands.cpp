/*
 * Turns three bridge commands into calls on the updater and on the record of update checks, and
 * rewraps their failures as CommandError for the caller. A check leaves its result in
 * env.pending_update; an installation takes it from there and runs a check of its own when nothing
 * is pending. The slot is cleared after a successful installation, so a failed one can be retried
 * with the same release. Installations exclude each other through one process-wide mutex, which
 * checks do not take.
 */
#include "updater/update_commands.hpp"

#include <mutex>
#include <optional>

#include "app/app_env.hpp"
#include "updater/record_update_check.hpp"
#include "updater/update_facility.hpp"

namespace sarvelin::updater {
namespace {

// The result holds an updater whenever this returns, since a failed construction leaves by
// exception; callers dereference it without a test.
std::optional<Updater> build_updater(const app::AppEnv& env) {
  try {
    return Updater(env.config);
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to initialize updater: ") + e.what());
  }
}

// Null passes through unchanged as "nothing newer"; it is an answer, not a failure.
std::shared_ptr<const AvailableUpdate> run_check(const Updater& updater) {
  try {
    return updater.check();
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to check for updates: ") + e.what());
  }
}

// One installation at a time: a second request while one runs is refused
// rather than started over the first.
std::mutex g_installing;

}  // namespace

Json check_for_updates_command(const bridge::Args& args, const app::AppEnv& env) {
  auto school_id = args.get<std::string>("schoolId");
  auto backend_url = args.get<std::string>("supabaseUrl");
  auto backend_key = args.get<std::string>("supabaseKey");
  auto access_token = args.get<std::string>("accessToken");
  const std::string current_version = env.config.version;

  const auto updater = build_updater(env);
  const auto update = run_check(*updater);
  // Stored even when null, so an offer from an earlier check does not outlive a newer answer of
  // "none".
  env.pending_update.set(update);
  // Reached after a check that did not throw, so a failed check is not recorded. The moved strings
  // are not read again, while current_version is still needed for the answer below.
  record_update_check_detached(std::move(school_id), current_version, std::move(backend_url), std::move(backend_key),
                               std::move(access_token));

  Json answer = Json::object();
  answer["available"] = update != nullptr;
  answer["version"] = update ? Json(update->version) : Json(nullptr);
  answer["current_version"] = current_version;
  answer["message"] = update ? "Update available: v" + update->version : "You are using the latest version";
  return answer;
}

Json install_update_command(const bridge::Args&, const app::AppEnv& env) {
  // try_to_lock returns at once instead of queueing the second caller. The lock lasts until the
  // function ends, by return or exception, and so covers the fallback check too.
  std::unique_lock installing(g_installing, std::try_to_lock);
  if (!installing.owns_lock())
    throw bridge::CommandError("Failed to install update: another installation is already running");

  auto update = env.pending_update.get();
  // Stays empty when a release was pending. The updater is then built inside the try below, where
  // a construction fault reads "Failed to install update: " instead of "Failed to initialize
  // updater: ".
  std::optional<Updater> updater;
  if (!update) {
    updater = build_updater(env);
    update = run_check(*updater);
    if (!update) throw bridge::CommandError("No update available");
    // Kept before the download starts, so a retry after a failure finds it and skips the check.
    env.pending_update.set(update);
  }
  try {
    if (!updater) updater = Updater(env.config);
    updater->download_and_install(*update);
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to install update: ") + e.what());
  }
  env.pending_update.clear();
  return "Update installed successfully. Please restart the application.";
}

Json record_update_check_command(const bridge::Args& args, const app::AppEnv&) {
  auto school_id = args.get<std::string>("schoolId");
  auto current_version = args.get<std::string>("currentVersion");
  auto backend_url = args.get<std::string>("supabaseUrl");
  auto backend_key = args.get<std::string>("supabaseKey");
  auto access_token = args.get<std::string>("accessToken");
  // Unlike the detached recording after a check, a failure here reaches the caller, with its text
  // unchanged.
  try {
    record_update_check(school_id, current_version, backend_url, backend_key, access_token);
  } catch (const std::exception& e) {
    throw bridge::CommandError(e.what());
  }
  return nullptr;
}

}  // namespace sarvelin::updater
