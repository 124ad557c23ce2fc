/*
 * Masks known secrets and token-shaped runs in error texts. redact_credentials replaces the given
 * secrets first and then scans the result for tokens; redacted() applies it to the message,
 * details and hint of a new error and keeps status and code.
 */
#include "http/error_redaction.hpp"

namespace gateway::http {

namespace {

constexpr const char* kMask = "[redacted]";
constexpr std::size_t kShortestSecret = 16;

bool is_base64url(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Length of a token-shaped run starting at `pos` ("eyJ" header, two dots), or 0.
std::size_t token_length(const std::string& text, std::size_t pos) {
  if (text.compare(pos, 3, "eyJ") != 0) return 0;
  std::size_t i = pos;
  int dots = 0;
  // A third dot ends the run: "eyJa.b.c.d" gives 8, the length of "eyJa.b.c". With fewer than two
  // dots the result is 0.
  while (i < text.size() && (is_base64url(text[i]) || (text[i] == '.' && dots < 2))) {
    if (text[i] == '.') ++dots;
    ++i;
  }
  return dots == 2 ? i - pos : 0;
}

}  // namespace

std::string redact_credentials(const std::string& text, const std::vector<std::string>& secrets) {
  std::string out = text;
  for (const auto& secret : secrets) {
    // A short value (a mistyped key) is no secret, and masking it would garble the text.
    if (secret.size() < kShortestSecret) continue;
    // The mask has 10 characters and a secret at least 16, so each replacement shortens the text
    // and the loop ends.
    for (auto pos = out.find(secret); pos != std::string::npos; pos = out.find(secret, pos + 1))
      out.replace(pos, secret.size(), kMask);
  }
  std::string result;
  result.reserve(out.size());
  for (std::size_t i = 0; i < out.size();) {
    // A token may start only where the previous character is not base64url, so "eyJ" inside a
    // longer word is left alone.
    const bool at_word_start = i == 0 || !is_base64url(out[i - 1]);
    const std::size_t n = at_word_start ? token_length(out, i) : 0;
    if (n) {
      result += kMask;
      i += n;
    } else {
      result += out[i++];
    }
  }
  return result;
}

ApiError redacted(const ApiError& e, const std::vector<std::string>& secrets) {
  ApiError out(e.status, e.code, redact_credentials(e.what(), secrets));
  if (e.details) out.details = redact_credentials(*e.details, secrets);
  if (e.hint) out.hint = redact_credentials(*e.hint, secrets);
  return out;
}

}  // namespace gateway::http
