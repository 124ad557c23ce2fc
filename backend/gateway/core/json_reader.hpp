#pragma once
// The one reader of JSON text that comes from outside (request bodies, token
// parts): it measures the nesting before building anything, so a document of
// a hundred thousand nested arrays is refused instead of exhausting a worker's
// stack in the code that later walks, copies or prints it.
#include <nlohmann/json.hpp>
#include <string_view>

namespace gateway {

// Far more than any of our payloads needs; small enough that every recursive
// walk over a document (ours, the JSON library's, PostgreSQL's) stays shallow.
constexpr int kMaxJsonDepth = 256;

enum class JsonProblem { none, invalid, too_deep };

struct JsonRead {
  nlohmann::json value;  // discarded unless problem is none
  JsonProblem problem = JsonProblem::none;
};

JsonRead read_json(std::string_view text);

// The deepest nesting of arrays and objects in `text`, counted outside string
// literals; stops counting once it passes `limit` (and answers limit + 1).
int json_nesting_depth(std::string_view text, int limit = kMaxJsonDepth);

}  // namespace gateway
