#pragma once
// Authentication accounts and their sessions in the auth schema. Every call
// runs inside the caller's transaction, switched to service_role.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/app.hpp"
#include "db/connection.hpp"

namespace gateway::auth {

struct Account {
  std::string id;
  std::string email;
  std::string password_hash;
  bool confirmed = false;
  nlohmann::json user;  // the user object clients see
};

std::optional<Account> find_account_by_email(db::Transaction& tx, const std::string& email, bool lock = false);

// An e-mail as the lookup compares it (folded by the database, so every
// spelling that reaches an account folds alike) and the account it reaches.
struct EmailLookup {
  std::string folded;
  std::optional<Account> account;
};
EmailLookup look_up_email(db::Transaction& tx, const std::string& email);
std::optional<Account> find_account_by_id(db::Transaction& tx, const std::string& id);

// Inserts the account; a taken e-mail is ApiError 422 user_already_exists.
std::string create_account(db::Transaction& tx, const std::string& email, const std::string& password_hash,
                           const nlohmann::json& metadata, bool confirmed);

// A new session with its first refresh token; answers the session object
// ({access_token, token_type, expires_in, expires_at, refresh_token, user}).
nlohmann::json issue_session(db::Transaction& tx, const App& app, const std::string& user_id, const std::string& method);

// Access token of an existing session.
nlohmann::json session_response(db::Transaction& tx, const App& app, const std::string& user_id,
                                const std::string& session_id, const std::string& refresh_token,
                                const std::string& method);

// The tenant rule of the data model, when it defines it: a deactivated
// account may not sign in or refresh.
bool account_is_active(db::Transaction& tx, const std::string& id);
bool function_exists(db::Transaction& tx, const std::string& signature);

std::string normalize_email(const std::string& email);
// Throws ApiError (400 validation_failed) for an address that cannot be one.
void check_email(const std::string& email);
// Throws ApiError (422 weak_password) for a password bcrypt cannot take or that is too short.
void check_password(const std::string& password);

// User metadata travels inside every access token, and a token must fit the
// gateway's own header line (8 KiB): metadata is held to 4 KiB as JSON, which
// leaves room for the longest e-mail and the other claims.
constexpr std::size_t kMaxUserMetadataBytes = 4096;
// Throws ApiError (422 validation_failed) for metadata over that size.
void check_user_metadata(const nlohmann::json& metadata);

}  // namespace gateway::auth
