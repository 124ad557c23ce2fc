#pragma once
// The one error type of the gateway: an HTTP status and the JSON body the
// client library reads ({code, message, details, hint} for REST).
#include <optional>
#include <stdexcept>
#include <string>

namespace gateway {

struct ApiError : std::runtime_error {
  int status;
  std::string code;
  std::optional<std::string> details;
  std::optional<std::string> hint;

  ApiError(int status_, std::string code_, const std::string& message,
           std::optional<std::string> details_ = std::nullopt,
           std::optional<std::string> hint_ = std::nullopt)
      : std::runtime_error(message), status(status_), code(std::move(code_)),
        details(std::move(details_)), hint(std::move(hint_)) {}
};

// A request that cannot be parsed (PostgREST's PGRST100).
inline ApiError parse_error(const std::string& message, std::optional<std::string> details = std::nullopt) {
  return ApiError(400, "PGRST100", message, std::move(details));
}

// Text reaches the database as C strings, where a NUL would silently cut it:
// a request holding one is refused. `what` names the part of the request
// (the text itself is never echoed).
inline void require_no_nul(const std::string& text, const std::string& what) {
  if (text.find('\0') != std::string::npos)
    throw parse_error("\"failed to parse " + what + "\"", "a NUL character is not allowed in a request");
}

}  // namespace gateway
