// The gateway's reader of request bodies and token parts (read_json).
//
// Promises checked:
//  - no input throws or exhausts the stack: nesting past kMaxJsonDepth is
//    refused as too_deep before anything is built;
//  - a document that is read has the nesting json_nesting_depth measured,
//    at most kMaxJsonDepth, and is exactly what the JSON library reads;
//  - what is read prints to text that reads back to the same value.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/json_reader.hpp"

namespace {

int depth_of(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const auto& child : value) deepest = std::max(deepest, depth_of(child));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int measured = gateway::json_nesting_depth(text);
  FUZZ_CHECK(measured <= gateway::kMaxJsonDepth + 1, "the measure runs past its limit");
  const gateway::JsonRead read = gateway::read_json(text);
  switch (read.problem) {
    case gateway::JsonProblem::too_deep:
      FUZZ_CHECK(measured > gateway::kMaxJsonDepth, "refused as too deep below the limit");
      break;
    case gateway::JsonProblem::invalid:
      FUZZ_CHECK(measured <= gateway::kMaxJsonDepth || text.find('\0') != std::string_view::npos,
                 "a too deep document reported as invalid");
      // The JSON library stops at a NUL byte; JSON itself never holds one.
      FUZZ_CHECK(!nlohmann::json::accept(text) || text.find('\0') != std::string_view::npos,
                 "valid JSON refused as invalid");
      break;
    case gateway::JsonProblem::none: {
      FUZZ_CHECK(text.find('\0') == std::string_view::npos, "a text holding a NUL byte read as JSON");
      FUZZ_CHECK(depth_of(read.value) == measured, "the measured nesting differs from the document's");
      FUZZ_CHECK(read.value == nlohmann::json::parse(text), "read differently from the JSON library");
      const std::string printed = read.value.dump();
      const gateway::JsonRead again = gateway::read_json(printed);
      FUZZ_CHECK(again.problem == gateway::JsonProblem::none && again.value == read.value,
                 "a document does not read back from its own printing");
      break;
    }
  }
  return 0;
}
