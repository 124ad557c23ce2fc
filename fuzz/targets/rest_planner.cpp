// The gateway's REST request, from query string and headers to planned SQL,
// against the fixed schema cache of the planner's unit tests (no database).
//
// Input: "<METHOD> <name>?<query>\n<Prefer>\n<Range>\n<body>", METHOD one of
// GET, POST, PATCH, DELETE (a table) or RPC, RPCPOST (a function).
//
// Promises checked on every plan:
//  - a malformed request is refused with ApiError, never another exception;
//  - request text reaches the SQL only as a bound parameter ($n) or as a
//    double-quoted identifier; outside those the SQL holds only the planner's
//    own keywords, the cast types it allows and fixed punctuation;
//  - every identifier that names something (a table, column, function,
//    argument) is one the schema cache knows; only output names after AS are
//    the caller's own, and they are quoted so that they stay one identifier;
//  - the placeholders are exactly $1..$n for the n parameters, none of which
//    holds a NUL.
#include <httplib.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/api_error.hpp"
#include "http/http_util.hpp"
#include "planner_fixture.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"

using namespace gateway;
using namespace gateway::rest;

namespace {

// The planner's unit-test schema, with one enrolment per student so that embedding a student's
// enrolment plans the to-one path as well.
db::SchemaCache make_schema() {
  db::SchemaCache cache = fixtures::planner_schema();
  db::Table enrollments = *cache.table("enrollments");
  enrollments.unique_keys.push_back({"student_id"});
  cache.add_table(enrollments);
  return cache;
}

const db::SchemaCache& schema() {
  static const db::SchemaCache cache = make_schema();
  return cache;
}

// Names the schema cache knows: what a reference in the SQL may name.
const std::set<std::string>& known_names() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out = {"public"};
    for (const char* t : {"schools", "students", "instructors", "enrollments", "audit_entries"}) {
      const db::Table* table = schema().table(t);
      out.insert(table->name);
      for (const auto& c : table->columns) out.insert(c.name);
    }
    for (const char* f : {"numbers", "school_total", "search_students", "report_rows", "touch"})
      for (const db::Function* fn : schema().functions(f)) {
        out.insert(fn->name);
        for (const auto& a : fn->args) out.insert(a.name);
        for (const auto& c : fn->out_columns) out.insert(c.name);
      }
    return out;
  }();
  return names;
}

// The words the planner writes itself, the cast types it lets through and
// the schema's own types and defaults.
const std::set<std::string>& sql_words() {
  static const std::set<std::string> words = {
      "AND", "ANY", "ARRAY", "AS", "ASC", "BY", "CASE", "CONFLICT", "DEFAULT", "DELETE", "DESC", "DO", "ELSE", "END",
      "EXCLUDED", "EXISTS", "FALSE", "FIRST", "FROM", "ILIKE", "INSERT", "INTO", "IS", "LAST", "LATERAL", "LIKE",
      "LIMIT", "NOT", "NOTHING", "NULL", "NULLS", "OFFSET", "ON", "OR", "ORDER", "RETURNING", "SELECT", "SET", "THEN",
      "TRUE", "UNKNOWN", "UPDATE", "VALUES", "WHEN", "WHERE", "WITH", "false", "coalesce", "count", "ctid", "json_agg",
      "json_populate_record", "json_populate_recordset", "jsonb_array_elements", "jsonb_populate_record",
      "row_to_json", "to_json", "pgrst_body", "pgrst_e", "pgrst_j", "pgrst_mut", "pgrst_r", "pgrst_rows", "pgrst_t",
      "pgrst_v", "pgrst_value",
      // types: the planner's own casts, the schema's, and every cast a select may ask for
      "int", "text", "bigint", "json", "jsonb", "integer", "uuid", "varchar", "char", "bpchar", "smallint", "int2",
      "int4", "int8", "numeric", "decimal", "boolean", "bool", "date", "time", "timetz", "timestamp", "timestamptz",
      "interval"};
  return words;
}

bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string ends_with_word(const std::string& sql, std::size_t end) {
  std::size_t i = end;
  while (i > 0 && sql[i - 1] == ' ') --i;
  std::size_t j = i;
  while (j > 0 && is_word_char(sql[j - 1])) --j;
  return sql.substr(j, i - j);
}

void check_plan(const Plan& plan) {
  const std::string& sql = plan.sql;
  std::set<std::size_t> placeholders;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '"') {
      // A quoted identifier: "" stands for one quote; it must be closed.
      const std::size_t start = i;
      std::string name;
      ++i;
      for (;;) {
        FUZZ_CHECK(i < sql.size(), "unterminated quoted identifier in: " + sql);
        if (sql[i] == '"') {
          if (i + 1 < sql.size() && sql[i + 1] == '"') {
            name += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        name += sql[i++];
      }
      FUZZ_CHECK(name.find('\0') == std::string::npos, "NUL inside an identifier");
      const bool output_name = ends_with_word(sql, start) == "AS";
      if (!output_name) FUZZ_CHECK(known_names().count(name), "identifier unknown to the schema cache: \"" + name + "\" in: " + sql);
    } else if (c == '\'') {
      const std::size_t end = sql.find('\'', i + 1);
      FUZZ_CHECK(end != std::string::npos, "unterminated literal in: " + sql);
      const std::string literal = sql.substr(i, end - i + 1);
      FUZZ_CHECK(literal == "'[]'" || literal == "'null'" || literal == "'activ'", "literal not written by the planner: " + literal);
      i = end + 1;
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < sql.size() && is_digit(sql[j])) ++j;
      FUZZ_CHECK(j > i + 1, "a bare $ in: " + sql);
      const std::size_t n = std::stoul(sql.substr(i + 1, j - i - 1));
      FUZZ_CHECK(n >= 1 && n <= plan.params.size(), "placeholder without a parameter in: " + sql);
      placeholders.insert(n);
      i = j;
    } else if (is_word_start(c)) {
      std::size_t j = i;
      while (j < sql.size() && is_word_char(sql[j])) ++j;
      const std::string word = sql.substr(i, j - i);
      const bool table_alias = word.size() > 1 && word[0] == 't' &&
                               std::all_of(word.begin() + 1, word.end(), is_digit);
      FUZZ_CHECK(table_alias || sql_words().count(word), "word not written by the planner: " + word + " in: " + sql);
      i = j;
    } else if (is_digit(c)) {
      std::size_t j = i;
      while (j < sql.size() && is_digit(sql[j])) ++j;
      const std::string number = sql.substr(i, j - i);
      FUZZ_CHECK(number == "0" || number == "1", "number not written by the planner: " + number + " in: " + sql);
      i = j;
    } else {
      FUZZ_CHECK(std::string_view(" (),.*=<>!@&|:?[]-").find(c) != std::string_view::npos,
                 "character not written by the planner in: " + sql);
      ++i;
    }
  }
  FUZZ_CHECK(placeholders.size() == plan.params.size(), "a parameter without its placeholder in: " + sql);
  for (const auto& p : plan.params) FUZZ_CHECK(!p || p->find('\0') == std::string::npos, "NUL in a parameter");
}

std::string next_line(std::string_view& rest) {
  const auto nl = rest.find('\n');
  std::string line(rest.substr(0, nl));
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

nlohmann::json body_of(std::string_view text) {
  httplib::Request req;
  req.body = std::string(text);
  return http::parse_body(req);
}

void plan_request(std::string_view input) {
  const std::string request_line = next_line(input);
  const std::string prefer_header = next_line(input);
  const std::string range_header = next_line(input);
  const auto space = request_line.find(' ');
  if (space == std::string::npos) return;
  const std::string method = request_line.substr(0, space);
  const std::string target = request_line.substr(space + 1);
  const auto question = target.find('?');
  const std::string name = target.substr(0, question);
  httplib::Params query_params;
  if (question != std::string::npos) httplib::detail::parse_query_text(target.substr(question + 1), query_params);
  QueryParams params(query_params.begin(), query_params.end());
  auto param = [&](const char* key) -> std::optional<std::string> {
    const auto it = query_params.find(key);
    if (it == query_params.end()) return std::nullopt;
    return it->second;
  };

  require_no_nul(name, "path");
  const Preferences prefer = parse_prefer(prefer_header);
  ReadOptions read;
  read.count = prefer.count_exact;
  read.single = !range_header.empty() && range_header[0] == '!';
  if (!range_header.empty()) {
    auto [offset, limit] = parse_range_header(range_header.substr(read.single ? 1 : 0));
    read.range_offset = offset;
    read.range_limit = limit;
  }
  WriteOptions write;
  write.prefer = prefer;
  write.single = read.single;
  write.columns = param("columns");
  write.on_conflict = param("on_conflict");

  if (method == "RPC" || method == "RPCPOST") {
    nlohmann::json args = nlohmann::json::object();
    std::vector<std::string> arg_keys;
    if (method == "RPC") {
      for (const db::Function* f : schema().functions(name))
        for (const auto& a : f->args)
          if (auto v = param(a.name.c_str())) {
            args[a.name] = *v;
            arg_keys.push_back(a.name);
          }
    } else {
      args = body_of(input);
    }
    const ReadQuery query = parse_read_query(params, arg_keys);
    check_plan(plan_rpc(schema(), resolve_rpc(schema(), name, args), query, read));
    return;
  }
  const ReadQuery query = parse_read_query(params);
  if (method == "GET") check_plan(plan_read(schema(), name, query, read));
  else if (method == "POST") check_plan(plan_insert(schema(), name, query, body_of(input), write));
  else if (method == "PATCH") check_plan(plan_update(schema(), name, query, body_of(input), write));
  else if (method == "DELETE") check_plan(plan_delete(schema(), name, query, write));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    plan_request(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ApiError&) {
    // The request was refused with its error code: what malformed input earns.
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("a request escaped as ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
