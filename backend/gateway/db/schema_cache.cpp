/*
 * Builds an in-memory picture of the `public` schema from three catalog queries and answers
 * lookups on it. Each query makes PostgreSQL return one JSON text, which query_json parses and
 * load() turns into tables, foreign keys and functions through the add_ methods. The table, column
 * and function lookups hand out pointers into the cache's own storage, so a result must not
 * outlive the object it came from. Exceptions from a query or a JSON conversion pass through
 * load(), so a caller gets a complete cache or none.
 */
#include "db/schema_cache.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"

namespace gateway::db {

using nlohmann::json;

namespace {

// Gives one row with one value: coalesce turns the NULL that json_agg yields over no rows into
// '[]', so load() can loop without a check. System columns (attnum below 1) and dropped ones are
// left out. Key columns follow their position in conkey, so UNIQUE (b, a) yields ["b", "a"] even
// if the table declares a first.
const char* kTablesSql = R"SQL(
SELECT coalesce(json_agg(json_build_object(
  'name', c.relname,
  'columns', (SELECT coalesce(json_agg(json_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod)) ORDER BY a.attnum), '[]')
              FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
  'keys', (SELECT coalesce(json_agg(json_build_object('type', con.contype,
              'columns', (SELECT json_agg(a.attname ORDER BY k.o) FROM unnest(con.conkey) WITH ORDINALITY k(n, o)
                          JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.n))), '[]')
           FROM pg_constraint con WHERE con.conrelid = c.oid AND con.contype IN ('p', 'u'))
)), '[]')::text
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p', 'f')
)SQL";

// Both column lists are ordered by position within the constraint, so equal indexes belong
// together: FOREIGN KEY (a, b) REFERENCES t (x, y) pairs a with x and b with y. Both tables must
// be in `public`.
const char* kForeignKeysSql = R"SQL(
SELECT coalesce(json_agg(json_build_object(
  'name', con.conname, 'table', c.relname, 'ref_table', rc.relname,
  'columns', (SELECT json_agg(a.attname ORDER BY k.o) FROM unnest(con.conkey) WITH ORDINALITY k(n, o)
              JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.n),
  'ref_columns', (SELECT json_agg(a.attname ORDER BY k.o) FROM unnest(con.confkey) WITH ORDINALITY k(n, o)
              JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.n)
)), '[]')::text
FROM pg_constraint con
JOIN pg_class c ON c.oid = con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
JOIN pg_class rc ON rc.oid = con.confrelid JOIN pg_namespace rn ON rn.oid = rc.relnamespace
WHERE con.contype = 'f' AND n.nspname = 'public' AND rn.nspname = 'public'
)SQL";

// proallargtypes is NULL when a function has only input arguments; proargtypes then stands in and
// each mode falls back to 'i'. An unnamed argument gets an empty name. The prokind test leaves out
// procedures, aggregates and window functions.
const char* kFunctionsSql = R"SQL(
SELECT coalesce(json_agg(json_build_object(
  'name', p.proname,
  'set', p.proretset,
  'return_type', format_type(p.prorettype, NULL),
  'return_kind', rt.typtype,
  'return_table', CASE WHEN rt.typtype = 'c' THEN (SELECT relname FROM pg_class WHERE oid = rt.typrelid) END,
  'defaults', p.pronargdefaults,
  'args', (SELECT coalesce(json_agg(json_build_object(
              'name', coalesce(p.proargnames[u.o], ''), 'type', format_type(u.t, NULL),
              'mode', coalesce(p.proargmodes[u.o]::text, 'i')) ORDER BY u.o), '[]')
           FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(t, o))
)), '[]')::text
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_type rt ON rt.oid = p.prorettype
WHERE n.nspname = 'public' AND p.prokind = 'f'
)SQL";

// Reads only the first value of the first row, so the SQL must aggregate its whole result into one
// non-null JSON text.
json query_json(Connection& conn, const char* sql) {
  auto r = conn.exec(sql);
  return json::parse(r.value(0, 0));
}

}  // namespace

const Column* Table::column(const std::string& n) const {
  for (const auto& c : columns)
    if (c.name == n) return &c;
  return nullptr;
}

// Column order does not matter, but the columns must be exactly one whole key: with the key {a,
// b}, asking for {b, a} gives true, while {a} and {a, b, c} give false. The loop copies each key,
// so sorting leaves the stored order as it was.
bool Table::is_unique(const std::vector<std::string>& cols) const {
  auto sorted = cols;
  std::sort(sorted.begin(), sorted.end());
  for (auto key : unique_keys) {
    std::sort(key.begin(), key.end());
    if (key == sorted) return true;
  }
  return false;
}

const Table* SchemaCache::table(const std::string& name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

// Overloads share a name, so the result holds one entry for each of them and is empty for an
// unknown name.
std::vector<const Function*> SchemaCache::functions(const std::string& name) const {
  std::vector<const Function*> out;
  auto [begin, end] = functions_.equal_range(name);
  for (auto it = begin; it != end; ++it) out.push_back(&it->second);
  return out;
}

SchemaCache SchemaCache::load(Connection& conn) {
  SchemaCache cache;
  for (const auto& t : query_json(conn, kTablesSql)) {
    Table table;
    table.name = t["name"];
    for (const auto& c : t["columns"]) table.columns.push_back({c["name"], c["type"]});
    for (const auto& k : t["keys"]) {
      auto cols = k["columns"].get<std::vector<std::string>>();
      if (k["type"] == "p") table.primary_key = cols;
      table.unique_keys.push_back(cols);
    }
    cache.add_table(std::move(table));
  }
  for (const auto& f : query_json(conn, kForeignKeysSql)) {
    cache.add_foreign_key({f["name"], f["table"], f["columns"].get<std::vector<std::string>>(), f["ref_table"],
                           f["ref_columns"].get<std::vector<std::string>>()});
  }
  for (const auto& f : query_json(conn, kFunctionsSql)) {
    Function fn;
    fn.name = f["name"];
    fn.returns_set = f["set"];
    fn.return_type = f["return_type"];
    const std::string kind = f["return_kind"];
    if (!f["return_table"].is_null()) fn.return_table = f["return_table"].get<std::string>();
    fn.returns_void = fn.return_type == "void";
    std::vector<FunctionArg> inputs;
    for (const auto& a : f["args"]) {
      const std::string mode = a["mode"];
      // The modes are i (IN), b (INOUT), v (VARIADIC), o (OUT) and t (a RETURNS TABLE column).
      // INOUT passes both tests, so it is listed as an input and as a result column.
      if (mode == "i" || mode == "b" || mode == "v") inputs.push_back({a["name"], a["type"], false});
      if (mode == "o" || mode == "b" || mode == "t") fn.out_columns.push_back({a["name"], a["type"]});
    }
    const int defaults = f["defaults"];
    // The catalog gives only the number of defaults, and PostgreSQL allows them only on the last
    // inputs, so marking runs backwards: with three inputs and one default, only inputs[2] is
    // marked.
    for (int i = 0; i < defaults && i < int(inputs.size()); ++i) inputs[inputs.size() - 1 - i].has_default = true;
    fn.args = std::move(inputs);
    // A single OUT argument returns a plain value, like a scalar return.
    if (fn.out_columns.size() == 1 && !fn.return_table) fn.out_columns.clear();
    // Must follow the clearing above, so that a function with a single integer OUT argument counts
    // as scalar. returns_set plays no part: SETOF integer is scalar too.
    fn.returns_scalar = !fn.returns_void && !fn.return_table && fn.out_columns.empty() && kind != "c" &&
                        fn.return_type != "record";
    cache.add_function(std::move(fn));
  }
  return cache;
}

}  // namespace gateway::db
