// Planning requests without a database, for the gateway's unit tests and the planner's fuzz
// target: a fixed schema cache, and a query string read into its pairs.
#pragma once

#include <httplib.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "db/schema_cache.hpp"
#include "rest/query_parser.hpp"

namespace gateway::fixtures {

// Columns by name and type, without defaults.
inline std::vector<db::Column> columns(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<db::Column> out;
  for (const auto& [name, type] : list) out.push_back({name, type, ""});
  return out;
}

// The tables, keys and foreign keys (one table referenced twice, so that an embed may be
// ambiguous), a column with a default, a table without a primary key, and functions returning
// a scalar set, a scalar, a table's rows, OUT columns and nothing.
inline db::SchemaCache planner_schema() {
  db::SchemaCache cache;
  cache.add_table({"schools", columns({{"id", "uuid"}, {"name", "text"}}), {"id"}, {{"id"}}});
  cache.add_table({"students",
                   columns({{"id", "uuid"}, {"school_id", "uuid"}, {"first_name", "text"}, {"instructor_id", "uuid"},
                            {"professor_id", "uuid"}, {"data", "jsonb"}, {"tags", "text[]"},
                            {"deleted_at", "timestamptz"}}),
                   {"id"},
                   {{"id"}}});
  cache.add_table({"instructors", columns({{"id", "uuid"}, {"first_name", "text"}}), {"id"}, {{"id"}}});
  db::Table enrollments{"enrollments",
                        columns({{"id", "uuid"}, {"student_id", "uuid"}, {"status", "text"}, {"deleted_at", "timestamptz"}}),
                        {"id"},
                        {{"id"}}};
  enrollments.columns[2].default_expr = "'activ'::text";
  cache.add_table(enrollments);
  cache.add_table({"audit_entries", columns({{"school_id", "uuid"}, {"message", "text"}}), {}, {}});
  cache.add_foreign_key({"students_school_id_fkey", "students", {"school_id"}, "schools", {"id"}});
  cache.add_foreign_key({"students_instructor_id_fkey", "students", {"instructor_id"}, "instructors", {"id"}});
  cache.add_foreign_key({"students_professor_id_fkey", "students", {"professor_id"}, "instructors", {"id"}});
  cache.add_foreign_key({"enrollments_student_id_fkey", "enrollments", {"student_id"}, "students", {"id"}});

  db::Function numbers;
  numbers.name = "numbers";
  numbers.args = {{"n", "integer", false}, {"step", "integer", true}};
  numbers.return_type = "integer";
  numbers.returns_set = numbers.returns_scalar = true;
  cache.add_function(numbers);
  db::Function total;
  total.name = "school_total";
  total.args = {{"school", "uuid", false}};
  total.return_type = "bigint";
  total.returns_scalar = true;
  cache.add_function(total);
  db::Function search;
  search.name = "search_students";
  search.args = {{"term", "text", false}, {"ids", "uuid[]", true}};
  search.return_table = "students";
  search.returns_set = true;
  cache.add_function(search);
  db::Function report;
  report.name = "report_rows";
  report.args = {{"", "jsonb", false}};
  report.out_columns = columns({{"label", "text"}, {"amount", "bigint"}});
  report.returns_set = true;
  cache.add_function(report);
  db::Function touch;
  touch.name = "touch";
  touch.returns_void = true;
  cache.add_function(touch);
  return cache;
}

// "a=1&b=x%20y" as the query's name and value pairs, in order, decoded.
inline rest::QueryParams query_params(const std::string& query) {
  rest::QueryParams out;
  std::size_t start = 0;
  while (start < query.size()) {
    auto amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(start, amp - start);
    const auto eq = pair.find('=');
    out.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                     httplib::detail::decode_url(eq == std::string::npos ? "" : pair.substr(eq + 1), true));
    start = amp + 1;
  }
  return out;
}

}  // namespace gateway::fixtures
