/*
 * Creates a login account and its school user row in one transaction. run() checks the caller, the
 * body and the caller's right over the school before it writes anything; fail() leaves it with a
 * Failure, which create_school_user turns into a JSON error with that status. The right is asked
 * under the caller's own role, and only then does the transaction switch to service_role for the
 * writes.
 */
#include "functions/create_school_user.hpp"

#include "auth/accounts.hpp"
#include "auth/identity.hpp"
#include "auth/password.hpp"
#include "core/json_reader.hpp"
#include "core/log.hpp"
#include "core/uuid.hpp"
#include "http/http_util.hpp"

namespace gateway::functions {

namespace {

using nlohmann::json;

struct Failure {
  int status;
  std::string message;
};

void fail(int status, const std::string& message) { throw Failure{status, message}; }

// contains() must come first, because operator[] on a const json requires the key to exist. A
// missing key, a value of another type and an empty string get the same 400.
std::string required_text(const json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
    fail(400, std::string("Câmpul obligatoriu lipsește: ") + key + ".");
  return body[key];
}

void run(App& app, const httplib::Request& req, httplib::Response& res) {
  Identity caller;
  try {
    caller = identify(req, app);
  } catch (const ApiError&) {
    fail(401, "Sesiunea a expirat. Autentificați-vă din nou.");
  }
  // Other roles, service_role included, are refused even when identify() accepts them.
  if (caller.role != db::Role::authenticated) fail(401, "Autentificare necesară.");

  json body = read_json(req.body).value;
  if (!body.is_object()) fail(400, "Cererea nu este un obiect JSON.");
  const std::string school_id = required_text(body, "school_id");
  const std::string email = auth::normalize_email(required_text(body, "email"));
  const std::string password = required_text(body, "password");
  const std::string first_name = required_text(body, "first_name");
  const std::string last_name = required_text(body, "last_name");
  const std::string role_id = required_text(body, "role_id");
  // Optional: a missing, empty or non-text phone leaves the parameter at its default instead of
  // refusing the request.
  db::Param phone;
  if (body.contains("phone") && body["phone"].is_string() && !body["phone"].get<std::string>().empty())
    phone = body["phone"].get<std::string>();
  // Checked before the SQL casts to uuid, so a malformed id gets this 400 and not a database
  // error.
  if (!is_uuid(school_id) || !is_uuid(role_id)) fail(400, "Școala sau rolul nu sunt valide.");
  try {
    auth::check_email(email);
  } catch (const ApiError& e) {
    // The invisible-character refusal is already the user's own sentence.
    const std::string why = e.what();
    // rfind with position 0 tests for a prefix: only a message that starts this way is passed on,
    // others get the general sentence.
    fail(400, why.rfind("Adresa de e-mail", 0) == 0 ? why : "Adresa de email nu este validă.");
  }
  try {
    auth::check_password(password);
  } catch (const ApiError&) {
    fail(400, "Parola trebuie să aibă între 6 și 72 de caractere.");
  }

  // The names travel in every access token of the new account, which must fit a header line.
  const json metadata = {{"first_name", first_name}, {"last_name", last_name}, {"school_id", school_id}};
  // The limit applies to the bytes of the serialized JSON, so keys, quotes and school_id count
  // too, and a letter such as "ă" takes two.
  if (metadata.dump().size() > auth::kMaxUserMetadataBytes) fail(422, "Numele sau prenumele este prea lung.");

  const std::string password_hash = password::hash(password);  // slow: before taking a connection
  db::Transaction tx(app.pool(), caller.role, caller.claims.dump());
  if (!auth::function_exists(tx, "public.can_manage_school_users(uuid)") ||
      !auth::function_exists(tx, "public.create_school_user_row(uuid,uuid,text,text,text,text,uuid)"))
    fail(500, "Crearea utilizatorilor nu este disponibilă pe acest server.");
  // The caller's own rights, under the caller's role and claims.
  auto allowed = tx.exec("SELECT public.can_manage_school_users($1::uuid)", {school_id});
  // A NULL answer counts as a refusal; a true boolean arrives as the text "t".
  if (allowed.is_null(0, 0) || allowed.value(0, 0) != "t")
    fail(403, "Nu aveți dreptul să creați utilizatori pentru această școală.");

  // Must stay after the rights check, which would otherwise run as service_role instead of as the
  // caller.
  tx.set_role(db::Role::service_role);
  if (auth::find_account_by_email(tx, email, true)) fail(409, "Există deja un cont cu această adresă de email.");
  std::string user_row;
  try {
    const std::string auth_id = auth::create_account(tx, email, password_hash, metadata, true);
    auto r = tx.exec("SELECT public.create_school_user_row($1::uuid, $2::uuid, $3, $4, $5, $6, $7::uuid)::text",
                     {auth_id, school_id, email, first_name, last_name, phone, role_id});
    // A SQL NULL becomes the text "null", which json::parse below turns into a JSON null.
    user_row = r.is_null(0, 0) ? "null" : r.text(0, 0);
    // Committed before the answer is built, so a failed commit reaches the handlers below and no
    // success is reported.
    tx.commit();
    http::send_json(res, 200, json{{"success", true}, {"auth_user_id", auth_id}, {"user", json::parse(user_row)}});
  } catch (const ApiError&) {
    fail(409, "Există deja un cont cu această adresă de email.");
  } catch (const db::DbError& e) {
    log_error("create-school-user: database error " + e.sqlstate);
    // 23505 is a unique violation, 23503 a foreign key violation and P0001 a RAISE EXCEPTION,
    // whose own message is passed to the client.
    if (e.sqlstate == "23505") fail(409, "Există deja un utilizator cu această adresă de email.");
    if (e.sqlstate == "23503") fail(400, "Școala sau rolul nu există.");
    if (e.sqlstate == "P0001") fail(400, e.what());
    fail(500, "Utilizatorul nu a putut fi creat.");
  }
}

}  // namespace

void create_school_user(App& app, const httplib::Request& req, httplib::Response& res) {
  try {
    run(app, req, res);
  } catch (const Failure& f) {
    http::send_json(res, f.status, json{{"error", f.message}});
  } catch (const db::DbError& e) {
    // Catches database errors raised before the inner try block, such as those of the rights
    // query.
    log_error("create-school-user: database error " + e.sqlstate);
    http::send_json(res, 500, json{{"error", "Utilizatorul nu a putut fi creat."}});
  }
}

}  // namespace gateway::functions
