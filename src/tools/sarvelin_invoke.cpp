// sarvelin-invoke: runs one command through the real dispatcher and permission
// table and prints its JSON answer (exit 0) or its error text (exit 1).
//
//   sarvelin-invoke COMMAND ['JSON']            as the window "main" would
//   sarvelin-invoke --trusted COMMAND ['JSON']  as native code (no permission check)
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <string>

#include "app/command_env.hpp"
#include "app/start_time.hpp"
#include "bridge/bridge.hpp"
#include "cache/init_cache.hpp"

using namespace sarvelin;

int main(int argc, char** argv) {
  int i = 1;
  bool trusted = false;
  if (i < argc && std::strcmp(argv[i], "--trusted") == 0) {
    trusted = true;
    ++i;
  }
  if (i >= argc) {
    std::cerr << "usage: sarvelin-invoke [--trusted] COMMAND ['JSON arguments']\n";
    return 2;
  }
  bridge::Invocation invocation;
  invocation.command = argv[i++];
  if (i < argc) {
    try {
      invocation.args = Json::parse(argv[i]);
    } catch (const std::exception& e) {
      std::cerr << "arguments are not JSON: " << e.what() << "\n";
      return 2;
    }
  }

  auto holder = app::make_command_env();
  app::record_app_start_time();
  try {
    cache::init_cache(holder->env->data_dir);
  } catch (const std::exception& e) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << e.what() << "\n";
    return 101;
  }

  bridge::WorkerPool pool;
  bridge::Bridge bridge(*holder->env, pool);
  bridge.set_ready();

  std::promise<bridge::CommandOutcome> answer;
  auto done = answer.get_future();
  invocation.respond = [&answer](bridge::CommandOutcome outcome) { answer.set_value(std::move(outcome)); };
  if (trusted)
    bridge.invoke_trusted(std::move(invocation));
  else
    bridge.invoke(std::move(invocation));

  auto outcome = done.get();
  if (outcome.ok) {
    std::cout << outcome.value.dump() << "\n";
    return 0;
  }
  std::cout << outcome.error << "\n";
  return 1;
}
