#include "rest/rest_routes.hpp"

#include <regex>

#include "auth/identity.hpp"
#include "http/error_redaction.hpp"
#include "http/http_util.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"
#include "rest/read_plans.hpp"

namespace gateway::rest {

namespace {

using nlohmann::json;

QueryParams params_of(const httplib::Request& req) {
  QueryParams params;
  for (const auto& [k, v] : req.params) params.emplace_back(k, v);
  return params;
}

bool wants_single(const httplib::Request& req) {
  return req.get_header_value("Accept").find("application/vnd.pgrst.object+json") != std::string::npos;
}

void check_profile(const httplib::Request& req) {
  for (const char* header : {"Accept-Profile", "Content-Profile"}) {
    const std::string v = req.get_header_value(header);
    if (!v.empty() && v != "public")
      throw ApiError(406, "PGRST106", "The schema must be one of the following: public");
  }
}

// The item range of a read, as the REST grammar has it: "Range: 0-9" (with
// "Range-Unit: items" or no unit) or "Range: items=0-9". Byte ranges and other
// units do not apply to a JSON answer and are ignored.
std::optional<std::string> item_range(const httplib::Request& req) {
  if (!req.has_header("Range")) return std::nullopt;
  const std::string unit = req.get_header_value("Range-Unit");
  if (!unit.empty() && unit != "items") return std::nullopt;
  std::string range = req.get_header_value("Range");
  if (range.rfind("items=", 0) == 0) range.erase(0, 6);
  return range;
}

ReadOptions read_options(const httplib::Request& req, const Preferences& prefer) {
  ReadOptions o;
  o.count = prefer.count_exact;
  o.single = wants_single(req);
  if (const auto range = item_range(req)) {
    auto [offset, limit] = parse_range_header(*range);
    o.range_offset = offset;
    o.range_limit = limit;
  }
  return o;
}

struct Outcome {
  long long rows = 0;
  std::optional<long long> total;
  std::optional<std::string> body;
};

// Runs one plan in the caller's transaction; a single-object answer that
// does not hold exactly one row is refused and rolled back.
Outcome run(App& app, const Identity& id, const Plan& plan, bool read_only, bool single) {
  db::Transaction tx(app.pool(), id.role, id.claims.dump(), read_only,
                     id.role == db::Role::authenticated ? db::user_caller(id.user_id) : std::string());
  // A read is committed with its statement (committing or rolling back a
  // read-only transaction is the same); a write only once its rows are checked.
  auto r = read_only ? tx.exec_then_commit(plan.sql, plan.params) : tx.exec(plan.sql, plan.params);
  Outcome out;
  out.rows = std::stoll(r.text(0, 0));
  if (!r.is_null(0, 1)) out.total = std::stoll(r.text(0, 1));
  if (!r.is_null(0, 2)) out.body = r.text(0, 2);
  if (single && out.rows != 1)
    throw ApiError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                   "The result contains " + std::to_string(out.rows) + " rows");
  if (!read_only) tx.commit();
  return out;
}

std::string content_range(long long offset, const Outcome& out) {
  const std::string total = out.total ? std::to_string(*out.total) : "*";
  if (out.rows == 0) return "*/" + total;
  return std::to_string(offset) + "-" + std::to_string(offset + out.rows - 1) + "/" + total;
}

const char* content_type(bool single) {
  return single ? "application/vnd.pgrst.object+json; charset=utf-8" : "application/json; charset=utf-8";
}

// The answer of a read (a table, or a function's result): the rows' place in
// the whole in Content-Range, and the body unless the method is HEAD.
void send_read(const httplib::Request& req, httplib::Response& res, const ReadQuery& query, const ReadOptions& options,
               Outcome out, const char* empty_body) {
  const LevelOptions* root = query.find_level("");
  const long long offset = root && root->offset ? *root->offset : options.range_offset.value_or(0);
  res.set_header("Content-Range", content_range(offset, out));
  if (req.method == "HEAD") {
    res.status = 200;
    return;
  }
  http::send_json(res, 200, out.body ? std::move(*out.body) : std::string(empty_body), content_type(options.single));
}

// The credentials a request carries, which no answer may echo.
std::vector<std::string> credentials_of(const httplib::Request& req) {
  std::vector<std::string> out = {req.get_header_value("apikey"), req.get_param_value("apikey")};
  if (const auto token = bearer_token(req)) out.push_back(*token);
  return out;
}

// Every REST request on the table or function `name`: the caller, the schema
// and the answer's errors as {code, message, details, hint}.
template <typename Body>
void guarded(App& app, const httplib::Request& req, httplib::Response& res, const std::string& name, Body&& body) {
  Identity id;
  try {
    id = identify(req, app);
    check_profile(req);
    require_no_nul(name, "path");
    if (!app.schema_loaded()) throw db::unreachable_error();
    body(id, app.schema());
  } catch (const ApiError& e) {
    http::send_rest_error(res, http::redacted(e, credentials_of(req)));
  } catch (const db::DbError& e) {
    http::send_rest_error(res, http::redacted(http::from_db_error(e, id.anonymous()), credentials_of(req)));
  }
}

// The plan of a table read: the one made for the same request before, else a
// new one (kept when `plans` is given).
std::shared_ptr<const ReadPlan> read_plan(ReadPlans* plans, const std::shared_ptr<const db::SchemaCache>& cache,
                                          const std::string& table, const QueryParams& params,
                                          const ReadOptions& options) {
  const std::string key = plans ? ReadPlans::key(table, params, options) : std::string();
  if (plans)
    if (auto known = plans->find(cache, key)) return known;
  auto made = std::make_shared<ReadPlan>();
  made->query = parse_read_query(params);
  made->plan = plan_read(*cache, table, made->query, options);
  if (plans) plans->keep(cache, key, made);
  return made;
}

void handle_table(App& app, ReadPlans* plans, const httplib::Request& req, httplib::Response& res,
                  const std::string& table) {
  guarded(app, req, res, table, [&](const Identity& id, const std::shared_ptr<const db::SchemaCache>& schema) {
    const db::SchemaCache* cache = schema.get();
    const QueryParams params = params_of(req);
    const Preferences prefer = parse_prefer(req.get_header_value("Prefer"));
    const bool single = wants_single(req);

    if (req.method == "GET" || req.method == "HEAD") {
      const ReadOptions options = read_options(req, prefer);
      const auto read = read_plan(plans, schema, table, params, options);
      send_read(req, res, read->query, options, run(app, id, read->plan, true, single), "[]");
      return;
    }

    const ReadQuery query = parse_read_query(params);

    WriteOptions options;
    options.prefer = prefer;
    options.single = single;
    if (req.has_param("columns")) options.columns = req.get_param_value("columns");
    if (req.has_param("on_conflict")) options.on_conflict = req.get_param_value("on_conflict");
    Plan plan;
    int status = 200;
    if (req.method == "POST") {
      plan = plan_insert(*cache, table, query, http::parse_body(req), options);
      status = 201;
    } else if (req.method == "PATCH") {
      plan = plan_update(*cache, table, query, http::parse_body(req), options);
    } else {
      plan = plan_delete(*cache, table, query, options);
    }
    Outcome out = run(app, id, plan, false, single);
    res.set_header("Content-Range", "*/" + (out.total ? std::to_string(*out.total) : std::string("*")));
    if (prefer.return_kind != Preferences::Return::representation) {
      res.status = status == 201 ? 201 : 204;
      return;
    }
    http::send_json(res, status, out.body ? std::move(*out.body) : std::string("[]"), content_type(single));
  });
}

void handle_rpc(App& app, const httplib::Request& req, httplib::Response& res, const std::string& name) {
  guarded(app, req, res, name, [&](const Identity& id, const std::shared_ptr<const db::SchemaCache>& schema) {
    const db::SchemaCache* cache = schema.get();
    const bool by_get = req.method == "GET" || req.method == "HEAD";
    json args = json::object();
    std::vector<std::string> arg_keys;
    if (by_get) {
      // Query keys that name an argument of the function are arguments; the rest filter the result.
      for (const db::Function* f : cache->functions(name))
        for (const auto& a : f->args)
          if (req.has_param(a.name)) {
            args[a.name] = req.get_param_value(a.name);
            arg_keys.push_back(a.name);
          }
    } else {
      args = http::parse_body(req);
    }
    const ReadQuery query = parse_read_query(params_of(req), arg_keys);
    const Preferences prefer = parse_prefer(req.get_header_value("Prefer"));
    const ReadOptions options = read_options(req, prefer);
    const RpcCall call = resolve_rpc(*cache, name, args);
    const Plan plan = plan_rpc(*cache, call, query, options);
    send_read(req, res, query, options, run(app, id, plan, by_get, options.single && call.function->returns_set), "null");
  });
}

constexpr const char* kRpcRoute = R"(/rest/v1/rpc/([^/]+))";
constexpr const char* kTableRoute = R"(/rest/v1/([^/]+))";

const std::regex& rpc_route() {
  static const std::regex route(kRpcRoute);
  return route;
}

const std::regex& table_route() {
  static const std::regex route(kTableRoute);
  return route;
}

}  // namespace

void register_routes(httplib::Server& server, App& app) {
  auto rpc = [&app](const httplib::Request& req, httplib::Response& res) { handle_rpc(app, req, res, req.matches[1]); };
  server.Post(kRpcRoute, rpc);
  server.Get(kRpcRoute, rpc);
  // Shared by the routes' handlers for as long as the server keeps them.
  auto plans = std::make_shared<ReadPlans>();
  auto table = [&app, plans](const httplib::Request& req, httplib::Response& res) {
    handle_table(app, plans.get(), req, res, req.matches[1]);
  };
  server.Get(kTableRoute, table);
  server.Post(kTableRoute, table);
  server.Patch(kTableRoute, table);
  server.Delete(kTableRoute, table);
}

bool answer_unrouted_read(App& app, const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" && req.method != "HEAD") return false;
  std::smatch m;
  if (std::regex_match(req.path, m, rpc_route())) {
    handle_rpc(app, req, res, m[1]);
    return true;
  }
  if (std::regex_match(req.path, m, table_route())) {
    handle_table(app, nullptr, req, res, m[1]);
    return true;
  }
  return false;
}

}  // namespace gateway::rest
