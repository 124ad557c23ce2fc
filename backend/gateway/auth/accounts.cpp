/*
 * Stores accounts, sessions and refresh tokens in the auth schema, with SQL run in a transaction
 * that the caller opens and commits. Both account lookups select the same five columns and pass
 * the row to one reader, so the column order ties them together. Starting a session writes the
 * session row, then a refresh token row, and builds the answer from the account as read back in
 * that same transaction. The checks on e-mail, password and metadata need no database and report
 * bad input by throwing ApiError.
 */
#include "auth/accounts.hpp"

#include <algorithm>

#include "auth/crypto.hpp"
#include "auth/jwt.hpp"
#include "core/api_error.hpp"
#include "http/http_util.hpp"

namespace gateway::auth {

using nlohmann::json;

namespace {

// Needs the alias `u` for auth.users in the surrounding query. The result is cast to text because
// read_account parses it as JSON, and session_response later picks `app_metadata` and
// `user_metadata` out of it by key. Clients receive this object, so the password hash must stay
// out of it.
const char* kUserJson = R"SQL(json_build_object(
  'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email, 'phone', '',
  'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,
  'last_sign_in_at', u.last_sign_in_at, 'app_metadata', u.raw_app_meta_data,
  'user_metadata', u.raw_user_meta_data, 'identities', '[]'::json,
  'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)::text)SQL";

// Reads columns by position: id, email, password hash, confirmation time, user JSON. A change to
// either SELECT has to keep that order.
std::optional<Account> read_account(db::Result& r) {
  if (r.rows() == 0) return std::nullopt;
  Account a;
  a.id = r.text(0, 0);
  a.email = r.text(0, 1);
  a.password_hash = r.text(0, 2);
  a.confirmed = !r.is_null(0, 3);
  a.user = json::parse(r.value(0, 4));
  return a;
}

// `function` is pasted into the SQL text, so pass only names fixed in the code; the id is bound as
// a parameter. A NULL result counts as false.
bool call_flag(db::Transaction& tx, const std::string& function, const std::string& id, bool when_missing) {
  // Looking first matters: calling a function that does not exist would be an error, and
  // PostgreSQL then refuses further statements in the transaction.
  if (!function_exists(tx, "public." + function + "(uuid)")) return when_missing;
  auto r = tx.exec("SELECT public." + function + "($1::uuid)", {id});
  return !r.is_null(0, 0) && r.value(0, 0) == "t";
}

}  // namespace

std::string normalize_email(const std::string& email) {
  std::string e = email;
  // An all-blank address becomes empty: find_first_not_of gives npos and everything is erased.
  // Below, npos + 1 wraps to 0, which is harmless on the empty string.
  e.erase(0, e.find_first_not_of(" \t"));
  e.erase(e.find_last_not_of(" \t") + 1);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return e;
}

namespace {

// Characters that show as nothing (or as a blank) yet make another address:
// controls, no-break and other spaces, zero-width and joiner marks, direction
// marks and overrides, variation selectors, fillers and tag characters.
bool is_invisible(char32_t c) {
  // The first range includes the ordinary space, so an address with a blank inside is refused too.
  return c <= 0x20 || (c >= 0x7f && c <= 0xa0) || c == 0xad || c == 0x34f || c == 0x61c || c == 0x115f ||
         c == 0x1160 || c == 0x1680 || c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) ||
         (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x206f) ||
         c == 0x3000 || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 ||
         (c >= 0xfff0 && c <= 0xfffb) || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}

// False for text that is not well-formed UTF-8 or holds an invisible character.
bool is_visible_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte tell how many bytes follow: 0xc8 >> 5 is 6, so one more. A
    // stray continuation byte such as 0x80 fits no pattern and gives -1.
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
    // A sequence cut off by the end of the text is refused here, before the loop reads past it.
    if (extra < 0 || i + extra >= text.size()) return false;
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for 1, 2 or 3 extra bytes. For c8
    // 99 that is 8, then (8 << 6) | 0x19 = 0x219.
    char32_t c = extra == 0 ? lead : lead & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      c = (c << 6) | (next & 0x3f);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // The table refuses overlong forms: c0 af decodes to 0x2f, which is below 0x80 and so should
    // have been one byte.
    if (c < kSmallest[extra] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || is_invisible(c)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

void check_email(const std::string& email) {
  if (!is_visible_utf8(email))
    throw ApiError(400, "validation_failed",
                   "Adresa de e-mail conține caractere invizibile sau de control; scrieți-o din nou, doar cu litere, cifre și semne obișnuite.");
  const auto at = email.find('@');
  // Exactly one @ with something on both sides; `a@b` passes. The limit of 255 counts bytes, not
  // letters.
  const bool ok = email.size() <= 255 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
                  email.find('@', at + 1) == std::string::npos;
  if (!ok) throw ApiError(400, "validation_failed", "Unable to validate email address: invalid format");
}

void check_password(const std::string& password) {
  // Sizes are in bytes, so three two-byte letters already make six. Lengths of exactly 6 and 72
  // pass.
  if (password.size() < 6) throw ApiError(422, "weak_password", "Password should be at least 6 characters.");
  if (password.size() > 72) throw ApiError(422, "weak_password", "Password cannot be longer than 72 characters");
}

bool function_exists(db::Transaction& tx, const std::string& signature) {
  // to_regprocedure gives NULL for an unknown function instead of raising an error. The signature
  // must include the argument types.
  auto r = tx.exec("SELECT to_regprocedure($1) IS NOT NULL", {signature});
  return r.value(0, 0) == "t";
}

bool account_is_active(db::Transaction& tx, const std::string& id) {
  // Without such a function in the database every account counts as active.
  return call_flag(tx, "auth_account_is_active", id, true);
}

void check_user_metadata(const json& metadata) {
  if (metadata.dump().size() > kMaxUserMetadataBytes)
    throw ApiError(422, "validation_failed",
                   "User metadata is too large (at most " + std::to_string(kMaxUserMetadataBytes) + " bytes)");
}

std::optional<Account> find_account_by_email(db::Transaction& tx, const std::string& email, bool lock) {
  // With `lock`, the row stays locked until the caller's transaction ends.
  auto r = tx.exec(std::string("SELECT u.id, u.email, u.encrypted_password, u.email_confirmed_at, ") + kUserJson +
                       " FROM auth.users u WHERE lower(u.email) = lower($1)" + (lock ? " FOR UPDATE" : ""),
                   {email});
  return read_account(r);
}

EmailLookup look_up_email(db::Transaction& tx, const std::string& email) {
  EmailLookup found;
  // Folds with the same lower() the lookup uses, and is filled even when no account is found.
  found.folded = tx.exec("SELECT lower($1)", {email}).text(0, 0);
  found.account = find_account_by_email(tx, email);
  return found;
}

std::optional<Account> find_account_by_id(db::Transaction& tx, const std::string& id) {
  auto r = tx.exec(std::string("SELECT u.id, u.email, u.encrypted_password, u.email_confirmed_at, ") + kUserJson +
                       " FROM auth.users u WHERE u.id = $1::uuid",
                   {id});
  return read_account(r);
}

std::string create_account(db::Transaction& tx, const std::string& email, const std::string& password_hash,
                           const json& metadata, bool confirmed) {
  try {
    // Metadata that is not an object is stored as {}. The CASE has no ELSE, so an unconfirmed
    // account gets a NULL confirmation time.
    auto r = tx.exec(
        "INSERT INTO auth.users (email, encrypted_password, raw_user_meta_data, raw_app_meta_data, email_confirmed_at) "
        "VALUES ($1, $2, $3::jsonb, '{\"provider\":\"email\",\"providers\":[\"email\"]}', "
        "CASE WHEN $4::boolean THEN now() END) RETURNING id",
        {email, password_hash, metadata.is_object() ? metadata.dump() : "{}", confirmed ? "true" : "false"});
    return r.text(0, 0);
  } catch (const db::DbError& e) {
    // 23505 is PostgreSQL's unique violation. It covers two registrations that both found the
    // address free; the transaction is unusable after it.
    if (e.sqlstate == "23505") throw ApiError(422, "user_already_exists", "User already registered");
    throw;
  }
}

json session_response(db::Transaction& tx, const App& app, const std::string& user_id, const std::string& session_id,
                      const std::string& refresh_token, const std::string& method) {
  // Reads the account afresh, so the token carries its present metadata. Whether the session is
  // still live is for the caller to check.
  auto account = find_account_by_id(tx, user_id);
  if (!account) throw ApiError(404, "user_not_found", "User not found");
  const long long now = http::now_seconds();
  // One clock reading serves `iat`, `exp` and `expires_at`: at 1000 with an expiry of 3600, both
  // end values are 4600.
  const long long expires_at = now + app.config().jwt_expiry_seconds;
  json claims = {{"aud", "authenticated"},
                 {"exp", expires_at},
                 {"iat", now},
                 {"iss", app.config().public_url + "/auth/v1"},
                 {"sub", user_id},
                 {"email", account->email},
                 {"phone", ""},
                 {"app_metadata", account->user["app_metadata"]},
                 {"user_metadata", account->user["user_metadata"]},
                 {"role", "authenticated"},
                 {"aal", "aal1"},
                 {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                 {"session_id", session_id},
                 {"is_anonymous", false}};
  return {{"access_token", jwt::sign(claims, app.jwt_secret())},
          {"token_type", "bearer"},
          {"expires_in", app.config().jwt_expiry_seconds},
          {"expires_at", expires_at},
          {"refresh_token", refresh_token},
          {"user", account->user}};
}

json issue_session(db::Transaction& tx, const App& app, const std::string& user_id, const std::string& method) {
  // The session row comes first because the refresh token row needs its id.
  auto s = tx.exec("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id", {user_id});
  const std::string session_id = s.text(0, 0);
  const std::string refresh_token = crypto::random_hex(24);
  // Only the hash is stored; the token itself exists just in the answer, so it cannot be read back
  // later.
  tx.exec("INSERT INTO auth.refresh_tokens (token_hash, session_id, user_id) VALUES ($1, $2::uuid, $3::uuid)",
          {crypto::sha256_hex(refresh_token), session_id, user_id});
  // Done before session_response, so the returned user object already shows this sign-in.
  tx.exec("UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid", {user_id});
  return session_response(tx, app, user_id, session_id, refresh_token, method);
}

}  // namespace gateway::auth
