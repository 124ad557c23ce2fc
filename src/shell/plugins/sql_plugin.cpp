// The SQL bridge: SQLite databases by "sqlite:" URL, only inside the
// application data folder. Statements come from the page by design; their
// values are always bound, and none may reach another file: attaching,
// detaching, VACUUM INTO (which attaches its target), loading extensions and
// moving the temporary files elsewhere are refused on every connection.
#include <sqlite3.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/safe_path.hpp"
#include "shell/plugins/plugin_host.hpp"

namespace sarvelin::shell {
namespace {

// Owns one connection. Statements hold a shared pointer to it, so a close during a running query
// only drops the map's share, and the handle is closed when the last user is done. SQLite may
// leave a handle even after a failed open, and that one is released here too.
struct Database {
  sqlite3* handle = nullptr;
  ~Database() {
    if (handle) sqlite3_close_v2(handle);
  }
};

// The mutex guards the map alone. Statements run without it, so a long query does not keep other
// databases from being looked up.
struct SqlState {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Database>> open;  // by URL
};

std::string sqlite_error(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

constexpr const char* kRefusedStatement =
    "Statement refused: the local database may not open, create or load other files";

// Set on the thread whose statement the authorizer refused, so that the
// answer can say why rather than SQLite's bare "not authorized".
thread_local bool statement_refused = false;

int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
  const bool reaches_a_file =
      action == SQLITE_ATTACH || action == SQLITE_DETACH ||
      (action == SQLITE_FUNCTION && second != nullptr && strcasecmp(second, "load_extension") == 0) ||
      (action == SQLITE_PRAGMA && first != nullptr &&
       (strcasecmp(first, "temp_store_directory") == 0 || strcasecmp(first, "data_store_directory") == 0));
  if (!reaches_a_file) return SQLITE_OK;
  statement_refused = true;
  return SQLITE_DENY;
}

// Has to run before the connection is shared, as it is what holds statements to the rules. The
// limit of zero attached databases stands behind the authorizer as a second barrier.
void confine_connection(sqlite3* db) {
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr) != SQLITE_OK ||
      sqlite3_set_authorizer(db, authorize, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite_error(db));
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
}

// A refusal takes precedence over SQLite's own text. The flag is kept per thread, so this must run
// on the thread that ran the statement.
[[noreturn]] void statement_failed(sqlite3* db) {
  if (statement_refused) throw std::runtime_error(kRefusedStatement);
  throw std::runtime_error(sqlite_error(db));
}

// Turns a URL into a file path: "sqlite:a/b.db" loses its seven-character prefix, and "a/b.db" is
// joined to the data folder. An absolute path is taken as it is. Both go through the same
// confinement check, and the path it returns is the one to open.
std::filesystem::path database_path(const app::AppEnv& env, const std::string& url) {
  if (url.rfind("sqlite:", 0) != 0) throw std::runtime_error("unsupported database URL: " + url);
  std::string name = url.substr(7);
  std::filesystem::path path = name;
  if (path.is_relative()) path = env.data_dir / path;
  auto confined = platform::confined_path(path.string(), {env.data_dir});
  if (!confined) throw std::runtime_error("database path must lie inside the application data folder: " + name);
  return *confined;
}

// Binds by position, and SQLite counts from 1: [5, null, "a"] fills parameters 1, 2 and 3. The
// integer test must come before the general number test, which is also true for integers and would
// store 5 as 5.0.
void bind_values(sqlite3_stmt* stmt, const Json& values) {
  int index = 1;
  for (const auto& v : values) {
    if (v.is_null()) sqlite3_bind_null(stmt, index);
    else if (v.is_boolean()) sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0);
    else if (v.is_number_integer()) sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
    else if (v.is_number()) sqlite3_bind_double(stmt, index, v.get<double>());
    else if (v.is_string()) sqlite3_bind_text(stmt, index, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
    else {
      // Arrays and objects are stored as their JSON text. The string ends with this branch, before
      // the statement runs, so SQLite is told to take its own copy.
      const std::string text = v.dump();
      sqlite3_bind_text(stmt, index, text.c_str(), -1, SQLITE_TRANSIENT);
    }
    ++index;
  }
}

Json column_value(sqlite3_stmt* stmt, int i) {
  // The type is asked before the value is read, because reading can convert the column and leave
  // its type undefined.
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
    case SQLITE_NULL: return nullptr;
    default: return nullptr;  // blobs are not carried over JSON
  }
}

// Runs one statement; rows as objects when `rows` is given.
void run_statement(sqlite3* db, const std::string& sql, const Json& values, Json* rows) {
  sqlite3_stmt* stmt = nullptr;
  // Pool threads are reused, so a refusal left by an earlier statement would otherwise be reported
  // for this one.
  statement_refused = false;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) statement_failed(db);
  // Finalizes the statement on every way out, including an exception while binding or building
  // rows.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
  bind_values(stmt, values);
  int rc;
  // Stepping goes on even when no rows are wanted, so a statement that yields some still runs to
  // its end.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!rows) continue;
    Json row = Json::object();
    // Columns are keyed by name, so "SELECT 1 AS a, 2 AS a" gives {"a": 2}; equal names need
    // aliases to be kept apart.
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) row[sqlite3_column_name(stmt, i)] = column_value(stmt, i);
    rows->push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) statement_failed(db);
}

}  // namespace

// The commands share one state, which lives as long as a handler holds it. A URL must be loaded
// before select or execute can find it, and both look it up by the exact text used for load.
void register_sql_plugin(PluginHost& host) {
  auto state = std::make_shared<SqlState>();
  auto find = [state](const std::string& url) {
    std::lock_guard lock(state->mutex);
    auto it = state->open.find(url);
    if (it == state->open.end()) throw std::runtime_error("database " + url + " not loaded");
    return it->second;
  };
  // Runs the work on the pool and turns its result or exception into the answer. The invocation is
  // moved away, so a caller must not use it afterwards.
  auto on_pool = [&host](bridge::Invocation& inv, std::function<Json(const bridge::Args&)> work) {
    host.pool.post([work = std::move(work), inv = std::move(inv)]() {
      try {
        inv.respond(bridge::CommandOutcome::success(work(bridge::Args(inv.command, inv.args))));
      } catch (const std::exception& e) {
        inv.respond(bridge::CommandOutcome::failure(e.what()));
      }
    });
  };

  host.bridge.register_plugin("plugin:sql|load", [&host, state, on_pool](bridge::Invocation& inv) {
    on_pool(inv, [&host, state](const bridge::Args& args) -> Json {
      const auto url = args.get<std::string>("db");
      const auto path = database_path(host.env, url);
      // Held from the check to the insertion, so two loads of one URL cannot both open it. The
      // connection enters the map only once it is confined; if a step throws, it is closed and
      // stays unknown to the other commands.
      std::lock_guard lock(state->mutex);
      if (!state->open.count(url)) {
        auto db = std::make_shared<Database>();
        if (sqlite3_open_v2(path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK)
          throw std::runtime_error(sqlite_error(db->handle));
        confine_connection(db->handle);
        state->open[url] = db;
      }
      return url;
    });
  });
  host.bridge.register_plugin("plugin:sql|select", [find, on_pool](bridge::Invocation& inv) {
    on_pool(inv, [find](const bridge::Args& args) -> Json {
      auto db = find(args.get<std::string>("db"));
      Json rows = Json::array();
      run_statement(db->handle, args.get<std::string>("query"),
                    args.get<std::optional<Json>>("values").value_or(Json::array()), &rows);
      return rows;
    });
  });
  host.bridge.register_plugin("plugin:sql|execute", [find, on_pool](bridge::Invocation& inv) {
    on_pool(inv, [find](const bridge::Args& args) -> Json {
      auto db = find(args.get<std::string>("db"));
      run_statement(db->handle, args.get<std::string>("query"),
                    args.get<std::optional<Json>>("values").value_or(Json::array()), nullptr);
      // The first insert into a new table typically gives [1, 1]: one changed row, row id 1. Both
      // values belong to the connection, and a statement such as CREATE TABLE leaves them as they
      // were.
      return Json::array({sqlite3_changes64(db->handle), sqlite3_last_insert_rowid(db->handle)});
    });
  });
  host.bridge.register_plugin("plugin:sql|close", [state](bridge::Invocation& inv) {
    try {
      // Without a URL every database is dropped. Closing one that is not open changes nothing and
      // still answers true.
      auto db = bridge::Args(inv.command, inv.args).get<std::optional<std::string>>("db");
      std::lock_guard lock(state->mutex);
      if (db)
        state->open.erase(*db);
      else
        state->open.clear();
      answer(inv, true);
    } catch (const std::exception& e) {
      refuse(inv, e.what());
    }
  });
}

}  // namespace sarvelin::shell
