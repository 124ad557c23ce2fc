/*
 * Writes JSON answers and turns failures into JSON error objects. A database error goes through
 * from_db_error, which picks a status from its SQLSTATE, and send_rest_error writes the resulting
 * ApiError by way of send_json. Request bodies come in through parse_body, which throws an
 * ApiError of its own.
 */
#include "http/http_util.hpp"

#include <chrono>

#include "core/json_reader.hpp"

namespace gateway::http {

using nlohmann::json;

void send_json(httplib::Response& res, int status, std::string body, const char* content_type) {
  res.status = status;
  // Response headers are a multimap and set_header adds an entry, so a type set earlier would
  // otherwise go out beside this one.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", content_type);
  res.body = std::move(body);
}

void send_rest_error(httplib::Response& res, const ApiError& e) {
  json body = {{"code", e.code}, {"message", e.what()}, {"details", nullptr}, {"hint", nullptr}};
  if (e.details) body["details"] = *e.details;
  if (e.hint) body["hint"] = *e.hint;
  res.set_header("Content-Range", "*/*");
  send_json(res, e.status, body.dump());
}

// Whole codes are tested before their two-character classes, so P0001 answers 400 although class
// P0 answers 500, and 25006 answers 405 although class 25 answers 500.
int status_for_sqlstate(const std::string& s, bool anonymous) {
  auto starts = [&](const char* p) { return s.rfind(p, 0) == 0; };
  if (s == "42501") return anonymous ? 401 : 403;
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "42883" || s == "42P01") return 404;
  if (s == "P0001") return 400;
  if (starts("08")) return 503;
  if (starts("53")) return 503;
  if (starts("54")) return 413;
  if (starts("0L") || starts("0P") || starts("28")) return 403;
  if (starts("09") || starts("25") || starts("2D") || starts("38") || starts("39") || starts("3B") ||
      starts("40") || starts("55") || starts("57") || starts("58") || starts("F0") || starts("HV") ||
      starts("P0") || starts("XX"))
    return 500;
  return 400;
}

ApiError from_db_error(const db::DbError& e, bool anonymous) {
  std::optional<std::string> details, hint;
  if (!e.detail.empty()) details = e.detail;
  if (!e.hint.empty()) hint = e.hint;
  return ApiError(status_for_sqlstate(e.sqlstate, anonymous), e.sqlstate, e.what(), details, hint);
}

json parse_body(const httplib::Request& req) {
  // No body counts as an empty object, not as a parse error.
  if (req.body.empty()) return json::object();
  JsonRead read = read_json(req.body);
  if (read.problem == JsonProblem::too_deep)
    throw ApiError(400, "PGRST102", "The JSON body is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  if (read.problem != JsonProblem::none) throw ApiError(400, "PGRST102", "Empty or invalid json");
  return std::move(read.value);
}

long long now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace gateway::http
