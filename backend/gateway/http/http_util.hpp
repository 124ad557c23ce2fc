#pragma once
// Shared pieces of the HTTP layer: JSON answers, PostgREST-style errors and
// the mapping of SQLSTATEs to HTTP statuses.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/api_error.hpp"
#include "db/connection.hpp"

namespace gateway::http {

// The body is moved into the answer: a list's JSON is not copied again.
void send_json(httplib::Response& res, int status, std::string body,
               const char* content_type = "application/json; charset=utf-8");
inline void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
  send_json(res, status, body.dump());
}

// {code, message, details, hint}
void send_rest_error(httplib::Response& res, const ApiError& e);

int status_for_sqlstate(const std::string& sqlstate, bool anonymous);
ApiError from_db_error(const db::DbError& e, bool anonymous);

// The request body as JSON, read by the shared depth-checked reader; a body
// that does not parse, or nests too deeply, is PGRST102 (400).
nlohmann::json parse_body(const httplib::Request& req);

long long now_seconds();

}  // namespace gateway::http
