#pragma once
// Who is calling: the API key must be one of ours; the bearer token (or the
// key itself) decides the database role and the claims the policies read.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/api_error.hpp"
#include "core/app.hpp"
#include "db/connection.hpp"

namespace gateway {

struct Identity {
  db::Role role = db::Role::anon;
  nlohmann::json claims = nlohmann::json::object();
  std::string user_id;     // `sub` of a user's token
  std::string session_id;  // `session_id` of a user's token
  bool anonymous() const { return role == db::Role::anon; }
};

// A user's token whose session was signed out or ended by a password change.
struct SessionEnded : ApiError {
  SessionEnded() : ApiError(401, "PGRST301", "JWT session has ended") {}
};

// Throws ApiError 401 (PGRST301 invalid, PGRST303 expired, or no API key),
// SessionEnded for a user's token whose session no longer lives.
Identity identify(const httplib::Request& req, App& app, bool require_api_key = true);

std::optional<std::string> bearer_token(const httplib::Request& req);

}  // namespace gateway
