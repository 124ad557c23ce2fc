// One command from invocation to answer through the bridge: the permission
// check, the dispatcher, and for task commands the worker pool.
#include <benchmark/benchmark.h>

#include <future>

#include "app/command_env.hpp"
#include "bridge/bridge.hpp"

using namespace sarvelin;

namespace {

// Builds the environment, pool and bridge once, then times single commands one after another. Each
// iteration needs a new promise, because a promise can be set only once, and copies args, because
// the invocation is moved away. Blocking on the future makes the time include the answer,
// whichever thread delivers it.
void round_trip(benchmark::State& state, const char* command, Json args, bool trusted) {
  auto holder = app::make_command_env();
  bridge::WorkerPool pool;
  bridge::Bridge bridge(*holder->env, pool);
  bridge.set_ready();
  for (auto _ : state) {
    std::promise<bridge::CommandOutcome> answer;
    auto done = answer.get_future();
    bridge::Invocation inv;
    inv.command = command;
    inv.args = args;
    inv.respond = [&answer](bridge::CommandOutcome o) { answer.set_value(std::move(o)); };
    if (trusted)
      bridge.invoke_trusted(std::move(inv));
    else
      bridge.invoke(std::move(inv));
    benchmark::DoNotOptimize(done.get());
  }
}

void BM_AtOnceCommand(benchmark::State& state) { round_trip(state, "health_check", Json::object(), true); }
void BM_RefusedCommand(benchmark::State& state) { round_trip(state, "health_check", Json::object(), false); }
// The empty object gives the command no arguments, so this times an error answer, not the opening
// of a document.
void BM_TaskCommandArgumentError(benchmark::State& state) {
  round_trip(state, "open_document", Json::object(), false);
}

}  // namespace

BENCHMARK(BM_AtOnceCommand);
BENCHMARK(BM_RefusedCommand);
BENCHMARK(BM_TaskCommandArgumentError);
BENCHMARK_MAIN();
