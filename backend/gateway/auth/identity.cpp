/*
 * Turns a request's API key and bearer token into the role, claims and ids that the rest of the
 * gateway acts on. Signature checks go through the App's token cache, and session checks through
 * its registry, which queries the database only when it has no usable answer. Failures leave as
 * ApiError exceptions.
 */
#include "auth/identity.hpp"

#include "auth/jwt.hpp"
#include "core/api_error.hpp"
#include "core/uuid.hpp"
#include "http/http_util.hpp"

namespace gateway {

namespace {
nlohmann::json verify_or_throw(const std::string& token, App& app) {
  auto v = app.verified_tokens().verify(token, app.jwt_secret(), http::now_seconds());
  if (v.failure == jwt::Failure::expired) throw ApiError(401, "PGRST303", "JWT expired");
  if (v.failure != jwt::Failure::none) throw ApiError(401, "PGRST301", "JWT could not be decoded or is invalid");
  return v.claims;
}

db::Role role_of(const nlohmann::json& claims) {
  // Claims without a role count as anon; an unknown role name is refused below rather than
  // downgraded.
  const std::string role = claims.value("role", "anon");
  if (role == "anon") return db::Role::anon;
  if (role == "authenticated") return db::Role::authenticated;
  if (role == "service_role") return db::Role::service_role;
  throw ApiError(401, "PGRST301", "JWT role is not one of anon, authenticated, service_role");
}

// Signing out or changing the password ends sessions; their tokens, though
// still signed and unexpired, authorise nothing from then on.
void require_live_session(App& app, const std::string& session_id, const std::string& user_id) {
  // Checked before the query, whose ::uuid cast would otherwise raise a database error on
  // malformed text.
  if (!is_uuid(session_id)) throw SessionEnded();
  const bool live = app.sessions().is_live(session_id, [&] {
    // Counted against the user's own share of the pool, like the request itself.
    db::Transaction tx(app.pool(), db::Role::service_role, "{}", true, db::user_caller(user_id));
    auto r = tx.exec("SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND ended_at IS NULL", {session_id});
    tx.commit();
    // An ended session and one that does not exist both yield no row, so both count as ended.
    return r.rows() == 1;
  });
  if (!live) throw SessionEnded();
}
}  // namespace

std::optional<std::string> bearer_token(const httplib::Request& req) {
  const std::string auth = req.get_header_value("Authorization");
  // Requiring more than seven characters makes a bare "Bearer " count as no token.
  if (auth.size() > 7 && (auth.rfind("Bearer ", 0) == 0 || auth.rfind("bearer ", 0) == 0)) return auth.substr(7);
  return std::nullopt;
}

Identity identify(const httplib::Request& req, App& app, bool require_api_key) {
  std::string api_key = req.get_header_value("apikey");
  if (api_key.empty() && req.has_param("apikey")) api_key = req.get_param_value("apikey");
  if (require_api_key) {
    if (api_key.empty())
      throw ApiError(401, "PGRST301", "No API key found in request", std::nullopt,
                     "No `apikey` request header or url param was found.");
    const auto key_claims = verify_or_throw(api_key, app);
    const auto key_role = role_of(key_claims);
    // A key must belong to the project, not to a person, so a user's access token cannot stand in
    // for one.
    if (key_role == db::Role::authenticated || key_claims.contains("sub"))
      throw ApiError(401, "PGRST301", "Invalid API key");
  }
  const auto token = bearer_token(req);
  Identity id;
  // Reached only when no key is required: a caller with no credentials stays anon with empty
  // claims.
  if (!token && api_key.empty()) return id;
  // The bearer token wins over the key, so the key decides the role only when no token was sent.
  id.claims = verify_or_throw(token ? *token : api_key, app);
  id.role = role_of(id.claims);
  id.user_id = id.claims.value("sub", "");
  id.session_id = id.claims.value("session_id", "");
  if (id.role == db::Role::authenticated && id.user_id.empty())
    throw ApiError(401, "PGRST301", "JWT of an authenticated caller without sub");
  // Runs last because it may cost a query, and it needs the user id checked just above.
  if (id.role == db::Role::authenticated && id.claims.contains("session_id")) require_live_session(app, id.session_id, id.user_id);
  return id;
}

}  // namespace gateway
