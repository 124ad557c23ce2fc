// generate_document_pdf: how long one document takes, how much of it is ours
// (data map and filling) beside the converter's, and documents per minute
// when the worker pool is busy with many at once.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/app_env.hpp"
#include "bridge/bridge.hpp"
#include "documents/data_map.hpp"
#include "documents/generate_document.hpp"
#include "documents/html_to_pdf/converter.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

// A scratch data folder and the demo request of the templates folder (every
// field filled), for the logbook: the largest template.
struct Scene {
  fs::path root;
  app::PendingUpdate pending;
  std::unique_ptr<app::AppEnv> env;
  Json request;

  Scene() {
    std::string pattern = (fs::temp_directory_path() / "sarvelin-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    // The data folder exists before the first document, as the application's setup makes it.
    fs::create_directories(root / "data");
    fs::create_directories(root / "Downloads");
    env.reset(new app::AppEnv{config::app_config(), root / "data", root / "Downloads", pending});
    std::ifstream in(std::string(SARVELIN_SOURCE_DIR) + "/templates/demo/request.json");
    request = Json::parse(in);
    request["templatePath"] = "/templates/caiet-cursant.html";
  }
  ~Scene() { fs::remove_all(root); }
  documents::GenerateDocumentRequest record(const std::string& output,
                                            const std::string& template_file = "caiet-cursant.html") const {
    Json r = request;
    r["outputPath"] = output;
    r["templatePath"] = "/templates/" + template_file;
    return json_reader::read<documents::GenerateDocumentRequest>(r);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// Ours: reading the request, the data map, images and placeholders.
void BM_FillLogbook(benchmark::State& state) {
  const auto& s = scene();
  for (auto _ : state) {
    auto req = json_reader::read<documents::GenerateDocumentRequest>(s.request);
    benchmark::DoNotOptimize(documents::fill_document(req, *s.env));
  }
}
BENCHMARK(BM_FillLogbook)->Unit(benchmark::kMicrosecond);

// The converter's: the filled logbook through wkhtmltopdf alone.
void BM_ConvertLogbook(benchmark::State& state) {
  const auto& s = scene();
  const std::string html = documents::fill_document(s.record("x.pdf"), *s.env);
  const fs::path out = s.root / "convert.pdf";
  for (auto _ : state) documents::html_to_pdf::html_to_pdf_landscape(html, out);
}
BENCHMARK(BM_ConvertLogbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The whole command body: one logbook into the student's folder.
void BM_GenerateLogbook(benchmark::State& state) {
  const auto& s = scene();
  const auto req = s.record("bench.pdf");
  for (auto _ : state) documents::generate_document(req, *s.env);
}
BENCHMARK(BM_GenerateLogbook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same for the contract (two portrait pages), the other document the browser bench makes.
void BM_GenerateContract(benchmark::State& state) {
  const auto& s = scene();
  const auto req = s.record("contract.pdf", "contract-scolarizare.html");
  for (auto _ : state) documents::generate_document(req, *s.env);
}
BENCHMARK(BM_GenerateContract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Many requests at once through the real dispatcher and worker pool.
void BM_DocumentsPerMinute(benchmark::State& state) {
  auto& s = scene();
  const int documents = static_cast<int>(state.range(0));
  bridge::WorkerPool pool;
  bridge::Bridge bridge(*s.env, pool);
  bridge.set_ready();
  std::chrono::duration<double> busy{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::future<bridge::CommandOutcome>> answers;
    for (int i = 0; i < documents; ++i) {
      auto promise = std::make_shared<std::promise<bridge::CommandOutcome>>();
      answers.push_back(promise->get_future());
      Json r = s.request;
      r["outputPath"] = "many_" + std::to_string(i) + ".pdf";
      bridge::Invocation inv;
      inv.command = "generate_document_pdf";
      inv.args = {{"request", r}};
      inv.respond = [promise](bridge::CommandOutcome o) { promise->set_value(std::move(o)); };
      bridge.invoke(std::move(inv));
    }
    for (auto& a : answers)
      if (!a.get().ok) state.SkipWithError("a document failed");
    busy += std::chrono::steady_clock::now() - start;
  }
  state.counters["documents_per_minute"] =
      static_cast<double>(documents) * static_cast<double>(state.iterations()) * 60.0 / busy.count();
}
BENCHMARK(BM_DocumentsPerMinute)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
