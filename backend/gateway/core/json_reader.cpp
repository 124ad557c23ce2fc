#include "core/json_reader.hpp"

namespace gateway {

int json_nesting_depth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

JsonRead read_json(std::string_view text) {
  JsonRead out;
  // The JSON library takes a NUL byte for the end of the text and would read
  // "{}\0anything" as {}. JSON has no raw NUL anywhere (in a string it must
  // be written \u0000), so a text holding one is not JSON.
  if (text.find('\0') != std::string_view::npos) {
    out.problem = JsonProblem::invalid;
    return out;
  }
  if (json_nesting_depth(text) > kMaxJsonDepth) {
    out.problem = JsonProblem::too_deep;
    return out;
  }
  out.value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (out.value.is_discarded()) out.problem = JsonProblem::invalid;
  return out;
}

}  // namespace gateway
