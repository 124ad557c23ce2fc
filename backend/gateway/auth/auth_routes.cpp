/*
 * Serves the /auth/v1 endpoints for registration, sign-in, token refresh, reading and changing the
 * user, sign-out, password recovery and e-mailed links. A handler checks the caller and the input,
 * then works in a service_role transaction and answers after the commit. Failures travel as
 * exceptions that are turned into JSON errors, except for the link opened in a browser, which
 * always ends in a redirect. Where sessions are ended, the database is committed first and
 * app.sessions() is told afterwards. Refresh tokens and one-time tokens are looked up by their
 * SHA-256 hash.
 */
#include "auth/auth_routes.hpp"

#include <chrono>

#include "auth/accounts.hpp"
#include "auth/crypto.hpp"
#include "auth/identity.hpp"
#include "auth/outbox.hpp"
#include "auth/password.hpp"
#include "core/log.hpp"
#include "http/http_util.hpp"
#include "http/origins.hpp"

namespace gateway::auth {

namespace {

using nlohmann::json;

constexpr const char* kDeactivated = "Contul este dezactivat. Contactați administratorul școlii.";
constexpr const char* kLinkInvalid = "Email link is invalid or has expired";
// How long after its first use a refresh token may still be exchanged; bound into the query of
// handle_refresh_grant.
constexpr int kRefreshReuseSeconds = 10;
// Compared against when the e-mail is unknown, so both answers take as long.
const std::string kDummyHash = password::hash(crypto::random_hex(16));

// GoTrue's error body: {code, error_code, msg}.
void send_auth_error(httplib::Response& res, const ApiError& e) {
  // The status is sent twice, as the HTTP status and as `code` in the body.
  http::send_json(res, e.status, json{{"code", e.status}, {"error_code", e.code}, {"msg", e.what()}});
}

// Runs a handler's body and turns what it throws into an error response, so the code inside can
// simply throw. Exceptions of other kinds pass through to the caller.
template <typename Body>
void guarded(httplib::Response& res, Body&& body) {
  try {
    body();
  } catch (const ApiError& e) {
    send_auth_error(res, e);
  } catch (const db::DbError& e) {
    // Only the SQLSTATE is logged and the client gets a general text, so neither shows the query
    // or its values.
    log_error("auth: database error " + e.sqlstate);
    send_auth_error(res, ApiError(500, "unexpected_failure", "Database error"));
  } catch (const json::exception&) {
    send_auth_error(res, ApiError(400, "bad_json", "Could not read the request body"));
  }
}

json body_object(const httplib::Request& req) {
  json body = http::parse_body(req);
  // Valid JSON such as a list or a bare string is refused as well, since handlers look fields up
  // by key.
  if (!body.is_object()) throw ApiError(400, "bad_json", "Could not read the request body");
  return body;
}

std::string text_field(const json& body, const char* key) {
  // A missing field, null or a non-string all give an empty string, which callers treat as absent
  // or refuse. `contains` must come first: reading an absent key of a const json object with [] is
  // undefined.
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

void require_api_key(const httplib::Request& req, App& app) {
  try {
    identify(req, app, true);
  } catch (const SessionEnded&) {
    // The key is ours; an old session's token beside it changes nothing here.
  } catch (const ApiError& e) {
    // Keeps the message but replaces status and code, so any key problem reaches the client as 401
    // no_authorization.
    throw ApiError(401, "no_authorization", e.what());
  }
}

// The user behind a bearer access token, with a live session.
Identity require_user(const httplib::Request& req, App& app) {
  Identity id;
  try {
    id = identify(req, app, true);
  } catch (const SessionEnded&) {
    throw ApiError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  } catch (const ApiError& e) {
    // Expiry gets a code of its own, bad_jwt, so a client can tell it from a missing or refused
    // key.
    throw ApiError(401, e.code == "PGRST303" ? "bad_jwt" : "no_authorization",
                   e.code == "PGRST303" ? "invalid JWT: token is expired" : e.what());
  }
  // Being identified is not enough: the role must be that of a signed-in user. Callers may then
  // rely on a non-empty user_id, but session_id can still be empty, and they handle that case.
  if (id.role != db::Role::authenticated || id.user_id.empty())
    throw ApiError(403, "bad_jwt", "This endpoint requires a user's access token");
  return id;
}

// Ends sessions of a user (`which` narrows them, its parameters after the
// user's id); every request with their tokens is refused from now on.
std::vector<std::string> end_sessions(db::Transaction& tx, const std::string& user_id, const std::string& which = "",
                                      std::vector<db::Param> params = {}) {
  // The user's id goes in front as $1, so the parameters used in `which` start at $2. `which`
  // becomes part of the SQL text and must be a fixed fragment, never request input.
  params.insert(params.begin(), user_id);
  // Only sessions still open are touched and returned, so their ended_at is set once. Callers hand
  // the ids to app.sessions() after their commit.
  auto r = tx.exec("UPDATE auth.sessions SET ended_at = now() WHERE user_id = $1::uuid AND ended_at IS NULL" + which +
                       " RETURNING id",
                   params);
  std::vector<std::string> ids;
  for (int i = 0; i < r.rows(); ++i) ids.push_back(r.text(i, 0));
  return ids;
}

void limit(App& app, const std::string& key, int max_attempts, int window_seconds, const char* code, bool with_wait) {
  // The prefix in the key (signup:, token:, recover:) keeps the endpoints' counts apart.
  auto v = app.rate_limiter().attempt(key, max_attempts, std::chrono::seconds(window_seconds));
  if (v.allowed) return;
  if (with_wait)
    throw ApiError(429, code, "For security purposes, you can only request this after " +
                                  std::to_string(v.retry_after_seconds) + " seconds.");
  throw ApiError(429, code, "Request rate limit reached");
}

// Whom an e-mail's attempts count against: the account it reaches, however it
// is spelled, or else the address as the lookup compares it.
std::string limit_subject(const EmailLookup& found) {
  // The two prefixes keep account ids and typed addresses from ever sharing a key.
  return found.account ? "account:" + found.account->id : "email:" + found.folded;
}

std::string url_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte: / becomes %2F and a two-byte letter becomes two escapes. Being unsigned
  // keeps isalnum defined and both hex indexes within 0 to 15.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string origin_of(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  const auto end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end);
}

// Links lead only back to the application: an address on another origin
// falls back to the site address (no open redirect).
std::string safe_redirect(const App& app, const std::string& requested) {
  if (requested.empty()) return app.config().site_url;
  const std::string origin = origin_of(requested);
  // Text without :// has no origin to compare. Line breaks and blanks are refused because the
  // address ends up in a Location header and in a mail.
  if (origin.empty() || requested.find_first_of("\r\n\t ") != std::string::npos) return app.config().site_url;
  // Whole origins are compared, so a host that merely begins with the site's name does not match.
  // The full requested address is returned, path and query included.
  if (origin == origin_of(app.config().site_url) || origin == app.config().site_url) return requested;
  if (http::origin_allowed(app.config(), origin)) return requested;
  for (const auto& allowed : app.config().redirect_origins)
    if (origin == allowed) return requested;
  return app.config().site_url;
}

std::string fragment_of(const json& session, const std::string& type) {
  // Nothing is escaped here: a JWT is base64url with dots, the refresh token is hex, and the rest
  // are numbers and fixed words.
  return "access_token=" + session["access_token"].get<std::string>() +
         "&expires_at=" + std::to_string(session["expires_at"].get<long long>()) +
         "&expires_in=" + std::to_string(session["expires_in"].get<long long>()) +
         "&refresh_token=" + session["refresh_token"].get<std::string>() + "&token_type=bearer&type=" + type;
}

// Stores a one-time token and mails the link that carries it. The link works only once the caller
// has committed, as the row belongs to the caller's transaction. `type` must be one that
// consume_link is later asked for, here `recovery` or `signup`.
void send_link(App& app, db::Transaction& tx, const std::string& user_id, const std::string& email,
               const std::string& type, const std::string& redirect) {
  const std::string token = crypto::random_hex(24);
  // The table gets only the hash; the plain token leaves in the mail alone.
  tx.exec("INSERT INTO auth.one_time_tokens (user_id, token_type, token_hash, expires_at) "
          "VALUES ($1::uuid, $2, $3, now() + interval '1 hour')",
          {user_id, type, crypto::sha256_hex(token)});
  // The redirect is encoded because it may hold & or #, which would otherwise cut it short or add
  // parameters to the link.
  const std::string link = app.config().public_url + "/auth/v1/verify?token=" + token + "&type=" + type +
                           "&redirect_to=" + url_encode(redirect);
  if (type == "recovery") {
    write_mail(app.config().outbox, email, "Resetare parolă",
               "Ați cerut resetarea parolei contului dvs. Deschideți linkul de mai jos (valabil o oră):\r\n\r\n" +
                   link + "\r\n\r\nDacă nu ați cerut resetarea, ignorați acest mesaj.");
  } else {
    write_mail(app.config().outbox, email, "Confirmați adresa de email",
               "Confirmați adresa de email a contului dvs. deschizând linkul de mai jos (valabil o oră):\r\n\r\n" + link);
  }
}

// The account behind a one-time token; the token is used up.
std::string consume_link(db::Transaction& tx, const std::string& token, const std::string& type) {
  // Checks and marks the token in a single statement. If two requests bring the same token at
  // once, the second waits for the row, finds used_at set and gets no row back. Unknown, used,
  // expired and wrong-type tokens all give the same error.
  auto r = tx.exec(
      "UPDATE auth.one_time_tokens SET used_at = now() WHERE token_hash = $1 AND token_type = $2 "
      "AND used_at IS NULL AND expires_at > now() RETURNING user_id",
      {crypto::sha256_hex(token), type});
  if (r.rows() == 0) throw ApiError(403, "otp_expired", kLinkInvalid);
  const std::string user_id = r.text(0, 0);
  // Following a signup link proves the address. coalesce keeps the first confirmation time if
  // there already is one.
  if (type == "signup")
    tx.exec("UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()) WHERE id = $1::uuid", {user_id});
  if (!account_is_active(tx, user_id)) throw ApiError(403, "user_banned", kDeactivated);
  return user_id;
}

// Creates the account, then either mails a confirmation link or, with autoconfirm, opens a session
// at once. The order goes from cheap to costly: key, input, rate limit, password hash, and only
// then a database connection.
void handle_signup(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    require_api_key(req, app);
    const json body = body_object(req);
    const std::string email = normalize_email(text_field(body, "email"));
    const std::string password = text_field(body, "password");
    check_email(email);
    check_password(password);
    // Comes after the input checks, so a mistyped form uses up no registration, and before the
    // hash, so a refused client costs little.
    limit(app, "signup:" + req.remote_addr, app.config().rate_limits.signups_per_hour, 3600, "over_request_rate_limit",
          false);
    // `data` of any other kind than an object is treated as not given.
    const json metadata = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    check_user_metadata(metadata);
    const std::string hash = password::hash(password);

    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    // An address in use is refused whatever the state of its account: a
    // registration that stopped half-way is finished by signing in with the
    // password it was started with, never by setting a new one.
    if (find_account_by_email(tx, email)) throw ApiError(422, "user_already_exists", "User already registered");
    const std::string user_id = create_account(tx, email, hash, metadata, app.config().autoconfirm);
    // Checks the size again as read back from the database, since that form goes into the tokens.
    // A throw here comes before the commit.
    check_user_metadata(find_account_by_id(tx, user_id)->user["user_metadata"]);
    if (!app.config().autoconfirm) {
      send_link(app, tx, user_id, email, "signup", safe_redirect(app, req.get_param_value("redirect_to")));
      // Without autoconfirm the client gets only the user object and no tokens; the first session
      // comes from the mailed link.
      const json user = find_account_by_id(tx, user_id)->user;
      tx.commit();
      http::send_json(res, 200, user);
      return;
    }
    const json session = issue_session(tx, app, user_id, "password");
    tx.commit();
    http::send_json(res, 200, session);
  });
}

// Works in three stages: a short transaction to look the account up, then rate limit and hash
// comparison without a connection, then a second transaction for the session. Its exceptions are
// handled by handle_token.
void handle_password_grant(App& app, const httplib::Request& req, httplib::Response& res) {
  const json body = body_object(req);
  const std::string email = normalize_email(text_field(body, "email"));
  const std::string password = text_field(body, "password");
  if (email.empty() || password.empty()) throw ApiError(400, "validation_failed", "missing email or phone");
  std::optional<Account> account;
  std::string subject;
  {
    db::Transaction read(app.pool(), db::Role::service_role, "{}", true);
    const EmailLookup found = look_up_email(read, email);
    // Ends the lookup here; the block also closes the transaction before the slow comparison
    // starts.
    read.commit();
    account = found.account;
    subject = limit_subject(found);
  }
  const auto& limits = app.config().rate_limits;
  // Per account and client: a stranger cannot lock a user out from elsewhere.
  limit(app, "token:" + req.remote_addr + ":" + subject, limits.token_attempts_per_window, limits.token_window_seconds,
        "over_request_rate_limit", false);
  // The slow hash comparison holds no database connection.
  const bool ok = password::matches(password, account ? account->password_hash : kDummyHash);
  // Unknown address and wrong password get the same answer. `account` is tested as well, because a
  // match with the dummy hash must not count as a sign-in.
  if (!account || !ok) throw ApiError(400, "invalid_credentials", "Invalid login credentials");
  // Told only after the password matched, so the state of an account is not shown to someone who
  // merely knows its address.
  if (!account->confirmed) throw ApiError(400, "email_not_confirmed", "Email not confirmed");
  db::Transaction tx(app.pool(), db::Role::service_role, "{}");
  // Asked in the transaction that writes the session, not in the earlier lookup.
  if (!account_is_active(tx, account->id)) throw ApiError(400, "user_banned", kDeactivated);
  const json session = issue_session(tx, app, account->id, "password");
  tx.commit();
  http::send_json(res, 200, session);
}

// Exchanges a refresh token for a new one in the same session and marks the old one as spent. A
// token already spent is accepted again for kRefreshReuseSeconds; after that its return ends the
// session. Its exceptions are handled by handle_token.
void handle_refresh_grant(App& app, const httplib::Request& req, httplib::Response& res) {
  const json body = body_object(req);
  const std::string token = text_field(body, "refresh_token");
  if (token.empty()) throw ApiError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  db::Transaction tx(app.pool(), db::Role::service_role, "{}");
  // FOR UPDATE makes two refreshes with one token run in turn, so the second sees it revoked. The
  // last column tells whether that was recent: spent 4 seconds ago gives true, 30 seconds ago
  // false, and a NULL time false. Tokens of ended sessions are not found at all.
  auto r = tx.exec(
      "SELECT rt.id, rt.revoked, rt.session_id, rt.user_id, "
      "coalesce(rt.revoked_at > now() - make_interval(secs => $2), false) FROM auth.refresh_tokens rt "
      "JOIN auth.sessions s ON s.id = rt.session_id WHERE rt.token_hash = $1 AND s.ended_at IS NULL FOR UPDATE OF rt",
      {crypto::sha256_hex(token), std::to_string(kRefreshReuseSeconds)});
  if (r.rows() == 0) throw ApiError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  const std::string session_id = r.text(0, 2), user_id = r.text(0, 3);
  // A token spent moments ago comes back from a concurrent refresh (another
  // tab, a retried request): that caller gets a fresh token of the session too.
  if (r.value(0, 1) == "t" && r.value(0, 4) != "t") {
    // A token spent earlier coming back means it leaked: end the whole session.
    tx.exec("UPDATE auth.sessions SET ended_at = now() WHERE id = $1::uuid", {session_id});
    // Must be committed before the throw, or the ending of the session would not be kept.
    tx.commit();
    app.sessions().ended({session_id});
    throw ApiError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  // Deactivation takes effect here for someone already signed in: the session ends, so later
  // refreshes with its tokens find nothing.
  if (!account_is_active(tx, user_id)) {
    tx.exec("UPDATE auth.sessions SET ended_at = now() WHERE id = $1::uuid", {session_id});
    tx.commit();
    app.sessions().ended({session_id});
    throw ApiError(400, "user_banned", kDeactivated);
  }
  // coalesce keeps the time of the first use, so repeated use cannot stretch the window: spent at
  // second 0 and used again at 8, the token is still refused after 10.
  tx.exec("UPDATE auth.refresh_tokens SET revoked = true, revoked_at = coalesce(revoked_at, now()) WHERE id = $1",
          {r.text(0, 0)});
  const std::string next = crypto::random_hex(24);
  // The new token joins the same session, so ending that session stops all its tokens together.
  tx.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, user_id) VALUES ($1, $2::uuid, $3::uuid)",
          {crypto::sha256_hex(next), session_id, user_id});
  const json session = session_response(tx, app, user_id, session_id, next, "password");
  tx.commit();
  http::send_json(res, 200, session);
}

void handle_token(App& app, const httplib::Request& req, httplib::Response& res) {
  // The grant handlers have no guard of their own and rely on this one.
  guarded(res, [&] {
    require_api_key(req, app);
    const std::string grant = req.get_param_value("grant_type");
    if (grant == "password") return handle_password_grant(app, req, res);
    if (grant == "refresh_token") return handle_refresh_grant(app, req, res);
    throw ApiError(400, "validation_failed", "unsupported_grant_type");
  });
}

void handle_get_user(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    const Identity id = require_user(req, app);
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    // Reads the account from the database, not from the token's claims, so changes made since the
    // token was issued show up.
    auto account = find_account_by_id(tx, id.user_id);
    // A token can outlive its account, so a valid one may still find no row.
    if (!account) throw ApiError(403, "user_not_found", "User from sub claim in JWT does not exist");
    if (!account_is_active(tx, account->id)) throw ApiError(403, "user_banned", kDeactivated);
    tx.commit();
    http::send_json(res, 200, account->user);
  });
}

// Changes the password, the metadata or both in one transaction, so a failure in one part leaves
// the other uncommitted. A field of the wrong type is ignored.
void handle_update_user(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    const Identity id = require_user(req, app);
    const json body = body_object(req);
    std::optional<std::string> new_hash;
    if (body.contains("password") && body["password"].is_string()) {
      check_password(body["password"]);
      new_hash = password::hash(body["password"]);  // slow: before taking a connection
    }
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    auto account = find_account_by_id(tx, id.user_id);
    if (!account) throw ApiError(403, "user_not_found", "User from sub claim in JWT does not exist");
    if (!account_is_active(tx, account->id)) throw ApiError(403, "user_banned", kDeactivated);
    // Sending the present address back is allowed, so a client may submit the whole profile; only
    // a different one is refused.
    if (body.contains("email") && body["email"].is_string() && normalize_email(body["email"]) != account->email)
      throw ApiError(422, "email_change_not_allowed", "Changing the e-mail address is not available");
    std::vector<std::string> ended;
    // The condition below uses IS DISTINCT FROM because with `<>` a NULL parameter would match no
    // session at all.
    if (new_hash) {
      tx.exec("UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE id = $1::uuid",
              {account->id, *new_hash});
      // The sessions opened with the old password end; the one that set the new one goes on.
      ended = end_sessions(tx, account->id, " AND id IS DISTINCT FROM $2::uuid",
                           {id.session_id.empty() ? db::Param() : db::Param(id.session_id)});
    }
    // Stored {a:1, b:2} with {b:null, c:3} given becomes {a:1, c:3}. Only the top level is merged:
    // a nested object is replaced whole. The coalesce is needed when no key is left, as the
    // aggregate over no rows is NULL.
    if (body.contains("data") && body["data"].is_object()) {
      // Keys given are set; keys given as null are removed.
      tx.exec("UPDATE auth.users SET updated_at = now(), raw_user_meta_data = (SELECT coalesce(jsonb_object_agg(k, v), "
              "'{}') FROM jsonb_each(raw_user_meta_data || $2::jsonb) AS e(k, v) WHERE v <> 'null'::jsonb) "
              "WHERE id = $1::uuid",
              {account->id, body["data"].dump()});
    }
    const json user = find_account_by_id(tx, account->id)->user;
    // Measures the merged result, because several small updates can add up to more than the limit.
    // It must stay before the commit.
    check_user_metadata(user["user_metadata"]);
    tx.commit();
    // After the commit, so no session is reported as ended while the database could still keep it
    // open. The list is empty if the password did not change.
    app.sessions().ended(ended);
    http::send_json(res, 200, user);
  });
}

void handle_logout(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    const Identity id = require_user(req, app);
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
    // The scope only selects one of these fixed fragments; the request's own text never enters the
    // SQL. Global leaves it empty and so ends all of the user's sessions.
    std::string which;
    if (scope == "local") which = " AND id = $2::uuid";
    else if (scope == "others") which = " AND id <> $2::uuid";
    else if (scope != "global") throw ApiError(400, "validation_failed", "scope must be global, local or others");
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    std::vector<db::Param> params;
    // Global has no $2, so nothing may be bound for it. An empty string would fail the uuid cast,
    // hence a well-formed value in its place.
    if (!which.empty()) params.push_back(id.session_id.empty() ? "00000000-0000-0000-0000-000000000000" : id.session_id);
    const auto ended = end_sessions(tx, id.user_id, which, params);
    tx.commit();
    app.sessions().ended(ended);
    res.status = 204;
  });
}

void handle_recover(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    require_api_key(req, app);
    const json body = body_object(req);
    const std::string email = normalize_email(text_field(body, "email"));
    check_email(email);
    // The query parameter wins over the field in the body, even when it is empty.
    const std::string requested = req.has_param("redirect_to") ? req.get_param_value("redirect_to")
                                                               : text_field(body, "redirect_to");
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    const EmailLookup found = look_up_email(tx, email);
    // One request per interval for each account or address. Unknown addresses are counted too, so
    // the limit gives no hint whether an account exists.
    limit(app, "recover:" + limit_subject(found), 1, app.config().rate_limits.email_interval_seconds,
          "over_email_send_rate_limit", true);
    // Unknown addresses get the same answer, so the form reveals no accounts.
    if (found.account)
      send_link(app, tx, found.account->id, found.account->email, "recovery", safe_redirect(app, requested));
    // Reached with or without an account. The mail, if there is one, went to the stored address
    // and not to the typed one.
    tx.commit();
    http::send_json(res, 200, json::object());
  });
}

// The e-mailed link: a session for the account, handed to the application in
// the address fragment, as the client library reads it.
void handle_verify_link(App& app, const httplib::Request& req, httplib::Response& res) {
  // Worked out before the try, since the error redirect needs it as well.
  const std::string redirect = safe_redirect(app, req.get_param_value("redirect_to"));
  const std::string type = req.get_param_value("type");
  // If the address already has a fragment, the values are appended to it: #a=1 becomes
  // #a=1&access_token=...
  const std::string separator = redirect.find('#') == std::string::npos ? "#" : "&";
  // A browser opens this link, so failures go back to the application as a redirect and not as
  // JSON. No API key is asked for; the one-time token is what grants the session. Every failure, a
  // database error included, is shown as an expired link.
  try {
    if (type != "recovery" && type != "signup") throw ApiError(400, "validation_failed", "unsupported type");
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    const std::string user_id = consume_link(tx, req.get_param_value("token"), type);
    const json session = issue_session(tx, app, user_id, type == "recovery" ? "recovery" : "otp");
    tx.commit();
    // Set only after the commit, so the application never receives tokens of a session that was
    // not stored.
    res.set_redirect(redirect + separator + fragment_of(session, type), 303);
  } catch (const std::exception&) {
    res.set_redirect(redirect + separator +
                         "error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired",
                     303);
  }
}

// The same exchange as the link, for clients that post the token and read the session as JSON.
void handle_verify_post(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    require_api_key(req, app);
    const json body = body_object(req);
    const std::string type = text_field(body, "type");
    std::string token = text_field(body, "token_hash");
    // Whichever field it came in, consume_link hashes the value, so both must hold the token as
    // mailed and not its hash.
    if (token.empty()) token = text_field(body, "token");
    if (type != "recovery" && type != "signup" && type != "email")
      throw ApiError(400, "validation_failed", "unsupported type");
    db::Transaction tx(app.pool(), db::Role::service_role, "{}");
    // `email` is another name for `signup` here: send_link is only ever called with `signup` or
    // `recovery`, so no token is stored under `email`.
    const std::string user_id = consume_link(tx, token, type == "email" ? "signup" : type);
    const json session = issue_session(tx, app, user_id, type == "recovery" ? "recovery" : "otp");
    tx.commit();
    http::send_json(res, 200, session);
  });
}

}  // namespace

// The handlers keep a reference to `app`, so it must outlive the server. GET and POST on
// /auth/v1/verify differ: the first serves the mailed link, the second the JSON call.
void register_routes(httplib::Server& server, App& app) {
  using Req = const httplib::Request&;
  using Res = httplib::Response&;
  server.Post("/auth/v1/signup", [&app](Req req, Res res) { handle_signup(app, req, res); });
  server.Post("/auth/v1/token", [&app](Req req, Res res) { handle_token(app, req, res); });
  server.Get("/auth/v1/user", [&app](Req req, Res res) { handle_get_user(app, req, res); });
  server.Put("/auth/v1/user", [&app](Req req, Res res) { handle_update_user(app, req, res); });
  server.Post("/auth/v1/logout", [&app](Req req, Res res) { handle_logout(app, req, res); });
  server.Post("/auth/v1/recover", [&app](Req req, Res res) { handle_recover(app, req, res); });
  server.Get("/auth/v1/verify", [&app](Req req, Res res) { handle_verify_link(app, req, res); });
  server.Post("/auth/v1/verify", [&app](Req req, Res res) { handle_verify_post(app, req, res); });
  // Touches neither the database nor the API key, so it shows only that the server answers.
  server.Get("/auth/v1/health", [](Req, Res res) {
    http::send_json(res, 200, std::string(R"({"name":"sarvelin-auth","description":"local authentication"})"));
  });
}

}  // namespace gateway::auth
