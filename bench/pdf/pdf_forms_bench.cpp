// Forms per second: the training contract with the school's logo, director's
// signature and stamp, drawn only and written through its command; the receipt
// for comparison. Run: build/bench/pdf/bench_pdf_forms
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/app_env.hpp"
#include "commands/pdf_commands.hpp"
#include "config/app_config.hpp"
#include "pdf/templates/forms.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

// Times the generation of one contract and one receipt from fixed data, reporting each as a rate.
// The input is built before each timing loop, so only generation counts. Both contract runs take
// their data from contract(), which nests school(). They differ in where the image paths point and
// in what the loop receives: a record already read from the JSON, or command arguments still
// holding it.
const fs::path kFixtures = fs::path(SARVELIN_SOURCE_DIR) / "tests/fixtures/pdf";

// The caller picks the directory, which must hold the three file names used here; the command
// benchmark copies the same three.
Json school(const fs::path& images) {
  return {{"name", "Școala de Șoferi Țara Bârsei"},
          {"address", "Str. Mureșenilor 12, Brașov"},
          {"phone", "0268 123 456"},
          {"email", "contact@tarabarsei.ro"},
          {"cui", "RO12345678"},
          {"reg_com", "J08/123/2010"},
          {"logo_cached_path", (images / "logo.png").string()},
          {"director_signature_cached_path", (images / "signature.png").string()},
          {"stamp_cached_path", (images / "stamp.png").string()}};
}

Json contract(const fs::path& images) {
  Json student = {{"first_name", "Ștefan"},  {"last_name", "Țurcanu"},       {"cnp", "1990307080011"},
                  {"id_document_type", "carte_identitate"}, {"id_series", "BV"}, {"id_number", "123456"},
                  {"address", "Str. Lungă 5"}, {"city", "Brașov"},          {"county", "Brașov"},
                  {"birth_date", "1999-03-07"}, {"birth_place", "Făgăraș"}, {"phone", "0722 000 111"}};
  return {{"school", school(images)}, {"student", student},          {"category", "B"},
          {"theory_hours", 24},       {"practical_hours", 30},       {"total_price", 2500},
          {"payment_terms", "în două rate"}, {"contract_date", "2024-03-05"}, {"enrollment_number", "123/2024"}};
}

void BM_ContractWithImagesDrawn(benchmark::State& state) {
  // Reading the record here keeps JSON decoding out of the measured time.
  const auto data = json_reader::read<pdf::models::ContractData>(contract(kFixtures));
  for (auto _ : state) benchmark::DoNotOptimize(pdf::templates::generate_contract(data, kFixtures));
  // kIsRate divides the count by the measured seconds: 500 iterations in 2 seconds show as 250.
  state.counters["forms_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ContractWithImagesThroughCommand(benchmark::State& state) {
  const fs::path data_dir = fs::temp_directory_path() / "sarvelin-bench-pdf";
  fs::create_directories(data_dir / "image_cache/1");
  // A directory left by an interrupted run is no obstacle: create_directories accepts one that
  // exists, and overwrite_existing replaces old copies instead of failing.
  for (const char* name : {"logo.png", "signature.png", "stamp.png"})
    fs::copy_file(kFixtures / name, data_dir / "image_cache/1" / name, fs::copy_options::overwrite_existing);
  app::PendingUpdate pending;
  const app::AppEnv env{config::app_config(), data_dir, data_dir, pending};
  // The image paths point at the copies under data_dir, the directory the environment is given,
  // not at the fixtures.
  const bridge::Args args("generate_contract_pdf", {{"data", contract(data_dir / "image_cache/1")},
                                                    {"studentId", "s1"},
                                                    {"enrollmentId", "e1"}});
  for (auto _ : state) benchmark::DoNotOptimize(commands::pdf_commands::generate_contract_pdf(args, env));
  state.counters["forms_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Runs after the loop, so it is not timed. The library may call this function several times
  // while settling the iteration count, so each call sets up its own copies again.
  fs::remove_all(data_dir);
}

void BM_ReceiptDrawn(benchmark::State& state) {
  // The school's image paths are in this record too, but generate_receipt is given no image
  // directory.
  const auto data = json_reader::read<pdf::models::ReceiptData>(
      Json{{"school", school(kFixtures)}, {"student_name", "Ana-Maria Țăranu"}, {"receipt_number", "C-17"},
           {"amount", 1500.5}, {"payment_method", "Numerar"}, {"description", "Avans curs categoria B"},
           {"date", "2024-03-05"}});
  for (auto _ : state) benchmark::DoNotOptimize(pdf::templates::generate_receipt(data));
  state.counters["forms_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ContractWithImagesDrawn);
BENCHMARK(BM_ContractWithImagesThroughCommand);
BENCHMARK(BM_ReceiptDrawn);
BENCHMARK_MAIN();
