/*
 * Serves upload, download and removal of objects stored as rows of storage.objects. Each handler
 * runs inside guarded, which turns thrown API and database errors into the JSON error body, and
 * does its work in one transaction committed just before the success answer is built. Writes
 * switch the role within that transaction: the permission rule runs as the caller, the statements
 * on the storage tables as service_role.
 */
#include "storage/storage_routes.hpp"

#include "auth/accounts.hpp"
#include "auth/crypto.hpp"
#include "auth/identity.hpp"
#include "core/log.hpp"
#include "http/error_redaction.hpp"
#include "http/http_util.hpp"
#include "storage/object_path.hpp"

namespace gateway::storage {

namespace {

using nlohmann::json;

// The storage error body: {statusCode, error, message}. Messages echo object
// names, which must not carry a token back either.
void send_storage_error(httplib::Response& res, const ApiError& e) {
  http::send_json(res, e.status,
                  json{{"statusCode", std::to_string(e.status)}, {"error", e.code},
                       {"message", http::redact_credentials(e.what())}});
}

// Every storage answer tells the browser to take the stated type as it is:
// an object is never sniffed into a page or a script.
template <typename Body>
void guarded(httplib::Response& res, Body&& body) {
  // Set before the body runs, so error answers carry it too.
  res.set_header("X-Content-Type-Options", "nosniff");
  try {
    body();
  } catch (const ApiError& e) {
    send_storage_error(res, e);
  } catch (const db::DbError& e) {
    // The bucket's own rules (which objects it keeps, and what they hold)
    // refuse with a message meant for the user.
    if (e.sqlstate == "P0001") return send_storage_error(res, ApiError(400, "InvalidRequest", e.what()));
    // The log gets only the SQLSTATE and the client a fixed text, so the database's own message,
    // which may quote row data, reaches neither.
    log_error("storage: database error " + e.sqlstate);
    send_storage_error(res, ApiError(500, "internal", "Internal storage error"));
  }
}

// Each refusal in authorize_write gives this same answer, so a caller can't tell a wrong bucket
// from a failed permission rule.
ApiError denied() { return ApiError(403, "Unauthorized", "new row violates row-level security policy"); }

// What a bucket accepts: no size_limit means any size, and an empty mime_types means any type.
struct Bucket {
  bool is_public = false;
  std::optional<long long> size_limit;
  std::vector<std::string> mime_types;
};

// Returns nullopt when no bucket has this id. A NULL type list is read as '[]', so the JSON parse
// still gets an array.
std::optional<Bucket> find_bucket(db::Transaction& tx, const std::string& id) {
  auto r = tx.exec("SELECT public, file_size_limit, coalesce(array_to_json(allowed_mime_types), '[]')::text "
                   "FROM storage.buckets WHERE id = $1",
                   {id});
  if (r.rows() == 0) return std::nullopt;
  Bucket b;
  b.is_public = r.value(0, 0) == "t";
  if (!r.is_null(0, 1)) b.size_limit = std::stoll(r.text(0, 1));
  b.mime_types = json::parse(r.value(0, 2)).get<std::vector<std::string>>();
  return b;
}

// Writes under school-assets/<school id>/ need a member allowed to change
// that school's profile; the data model's rule decides, called as the caller.
void authorize_write(db::Transaction& tx, const Identity& id, const std::string& bucket, const std::string& name) {
  if (id.role == db::Role::service_role) return;
  if (id.role != db::Role::authenticated || bucket != "school-assets") throw denied();
  const auto school = school_folder(name);
  // The function is looked up first because calling a missing one raises a database error, which
  // would end as a 500 instead of this refusal.
  if (!school || !auth::function_exists(tx, "public.can_manage_school_assets(uuid)")) throw denied();
  auto r = tx.exec("SELECT public.can_manage_school_assets($1::uuid)", {*school});
  // A NULL answer from the rule counts as a refusal, just like false.
  if (r.is_null(0, 0) || r.value(0, 0) != "t") throw denied();
}

struct Upload {
  std::string content;
  std::string content_type;
  std::string cache_control;
};

// Takes the object either from a multipart form or from the raw body with its headers. In a form,
// the first part with a filename or an empty field name is the object; further ones are ignored,
// and cacheControl may come before or after it.
Upload read_upload(const httplib::Request& req) {
  Upload u;
  if (req.is_multipart_form_data()) {
    bool found = false;
    for (const auto& [field, part] : req.files) {
      if (field == "cacheControl") {
        u.cache_control = part.content;
      } else if (!found && (!part.filename.empty() || field.empty())) {
        u.content = part.content;
        u.content_type = part.content_type.empty() ? "application/octet-stream" : part.content_type;
        found = true;
      }
    }
    if (!found) throw ApiError(400, "InvalidRequest", "No file was sent");
  } else {
    u.content = req.body;
    u.content_type = req.get_header_value("Content-Type");
    if (u.content_type.empty()) u.content_type = "application/octet-stream";
    u.cache_control = req.get_header_value("Cache-Control");
  }
  if (u.cache_control.empty()) u.cache_control = "3600";
  // A plain number of seconds becomes a directive: "3600" is stored as "max-age=3600", while
  // "max-age=60" stays as it is.
  if (u.cache_control.rfind("max-age=", 0) != 0) u.cache_control = "max-age=" + u.cache_control;
  return u;
}

// POST creates an object, or replaces it when x-upsert is "true"; PUT (update) only replaces. The
// bucket's type and size limits are checked before the caller's permission, so a wrong type gives
// 415 even to a caller who may not write.
void handle_upload(App& app, const httplib::Request& req, httplib::Response& res, bool update) {
  guarded(res, [&] {
    const Identity id = identify(req, app);
    const std::string bucket = req.matches[1], name = req.matches[2];
    if (!is_valid_bucket_name(bucket) || !is_valid_object_name(name))
      throw ApiError(400, "InvalidKey", "Invalid key: " + bucket + "/" + name);
    const Upload upload = read_upload(req);
    db::Transaction tx(app.pool(), id.role, id.claims.dump());
    tx.set_role(db::Role::service_role);
    const auto b = find_bucket(tx, bucket);
    if (!b) throw ApiError(404, "Bucket not found", "Bucket not found");
    // Parameters are cut off before the comparison and are not stored: "text/plain; charset=utf-8"
    // becomes "text/plain".
    const std::string mime = upload.content_type.substr(0, upload.content_type.find(';'));
    if (!b->mime_types.empty() && std::find(b->mime_types.begin(), b->mime_types.end(), mime) == b->mime_types.end())
      throw ApiError(415, "invalid_mime_type", "mime type " + mime + " is not supported");
    if (b->size_limit && (long long)upload.content.size() > *b->size_limit)
      throw ApiError(413, "Payload too large", "The object exceeded the maximum allowed size");
    // The permission rule has to see the caller, so the role goes back for this one call; the
    // insert below needs service_role again.
    tx.set_role(id.role);
    authorize_write(tx, id, bucket, name);
    tx.set_role(db::Role::service_role);
    const bool upsert = update || req.get_header_value("x-upsert") == "true";
    // The bytes travel as hex text and are decoded by the database. An empty user id becomes NULL,
    // since '' can't be cast to uuid.
    std::string sql =
        "INSERT INTO storage.objects (bucket_id, name, owner, content, content_type, cache_control) "
        "VALUES ($1, $2, nullif($3, '')::uuid, decode($4, 'hex'), $5, $6) ON CONFLICT (bucket_id, name) ";
    // On a name conflict DO UPDATE returns the existing row's id, while DO NOTHING returns no row,
    // which is how the duplicate is noticed below.
    sql += upsert ? "DO UPDATE SET content = EXCLUDED.content, content_type = EXCLUDED.content_type, "
                    "cache_control = EXCLUDED.cache_control, owner = EXCLUDED.owner, updated_at = now() "
                  : "DO NOTHING ";
    sql += "RETURNING id";
    // The upsert would create a missing object, so a PUT looks for it first and answers 404.
    if (update) {
      auto exists = tx.exec("SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", {bucket, name});
      if (exists.rows() == 0) throw ApiError(404, "not_found", "Object not found");
    }
    auto r = tx.exec(sql, {bucket, name, id.user_id, crypto::to_hex(upload.content), mime,
                           upload.cache_control});
    if (r.rows() == 0) throw ApiError(409, "Duplicate", "The resource already exists");
    const std::string object_id = r.text(0, 0);
    tx.commit();
    http::send_json(res, 200, json{{"Key", bucket + "/" + name}, {"Id", object_id}});
  });
}

// The public route identifies nobody. The transaction reads as service_role, so access rests on
// the bucket check here: a private bucket opens only to a service_role caller.
void handle_download(App& app, const httplib::Request& req, httplib::Response& res, bool public_route) {
  guarded(res, [&] {
    Identity id;
    if (!public_route) id = identify(req, app);
    const std::string bucket = req.matches[1], name = req.matches[2];
    if (!is_valid_bucket_name(bucket) || !is_valid_object_name(name))
      throw ApiError(400, "InvalidKey", "Invalid key: " + bucket + "/" + name);
    db::Transaction tx(app.pool(), db::Role::service_role, "{}", true);
    const auto b = find_bucket(tx, bucket);
    // A private bucket gets the same 404 as a missing one, so the answer doesn't reveal that it
    // exists.
    if (!b || (!b->is_public && id.role != db::Role::service_role)) throw ApiError(404, "not_found", "Object not found");
    auto r = tx.exec("SELECT encode(content, 'hex'), content_type, coalesce(cache_control, 'max-age=3600'), "
                     "to_char(updated_at, 'YYYYMMDDHH24MISSUS') FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                     {bucket, name});
    if (r.rows() == 0) throw ApiError(404, "not_found", "Object not found");
    tx.commit();
    res.status = 200;
    res.set_header("Cache-Control", r.text(0, 2));
    // The tag is the update time to the microsecond: 2024-05-01 12:30:00.5 gives
    // "20240501123000500000". Replacing an object sets updated_at, which gives it a new tag.
    res.set_header("ETag", "\"" + r.text(0, 3) + "\"");
    res.set_content(crypto::from_hex(r.value(0, 0)).value_or(""), r.text(0, 1).c_str());
  });
}

// Removes all the listed names or none: a bad name or a refusal throws before the commit, which
// drops the deletes already made. Entries are whole names compared with =, so "a" doesn't remove
// "a/b".
void handle_remove(App& app, const httplib::Request& req, httplib::Response& res) {
  guarded(res, [&] {
    const Identity id = identify(req, app);
    const std::string bucket = req.matches[1];
    const json body = http::parse_body(req);
    if (!body.contains("prefixes") || !body["prefixes"].is_array())
      throw ApiError(400, "InvalidRequest", "prefixes must be a list of object names");
    db::Transaction tx(app.pool(), id.role, id.claims.dump());
    json removed = json::array();
    for (const auto& p : body["prefixes"]) {
      if (!p.is_string() || !is_valid_object_name(p.get<std::string>()))
        throw ApiError(400, "InvalidKey", "Invalid key");
      // The previous round left the role at service_role, so it must return to the caller before
      // each permission check.
      tx.set_role(id.role);
      authorize_write(tx, id, bucket, p.get<std::string>());
      tx.set_role(db::Role::service_role);
      auto r = tx.exec("DELETE FROM storage.objects WHERE bucket_id = $1 AND name = $2 RETURNING id, name",
                       {bucket, p.get<std::string>()});
      // A name with no object is no error; it is just left out of the answer.
      if (r.rows() > 0) removed.push_back({{"id", r.text(0, 0)}, {"name", r.text(0, 1)}, {"bucket_id", bucket}});
    }
    tx.commit();
    http::send_json(res, 200, removed);
  });
}

}  // namespace

void register_routes(httplib::Server& server, App& app) {
  using Req = const httplib::Request&;
  using Res = httplib::Response&;
  const char* public_object = R"(/storage/v1/object/public/([^/]+)/(.+))";
  const char* object = R"(/storage/v1/object/([^/]+)/(.+))";
  // Must be registered before the general pattern, because httplib takes the first match:
  // "/object/public/b/x" would otherwise be read as bucket "public" and name "b/x".
  server.Get(public_object, [&app](Req req, Res res) { handle_download(app, req, res, true); });
  server.Get(object, [&app](Req req, Res res) { handle_download(app, req, res, false); });
  server.Post(object, [&app](Req req, Res res) { handle_upload(app, req, res, false); });
  server.Put(object, [&app](Req req, Res res) { handle_upload(app, req, res, true); });
  // The path names only the bucket; the object names come in the JSON body.
  server.Delete(R"(/storage/v1/object/([^/]+))", [&app](Req req, Res res) { handle_remove(app, req, res); });
}

}  // namespace gateway::storage
