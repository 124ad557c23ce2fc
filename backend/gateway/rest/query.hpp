#pragma once
// A REST request as parsed from its query string and headers, before any
// identifier has been checked against the schema.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gateway::rest {

// A column reference, optionally into a JSON value: data->a->>b.
struct Field {
  std::string column;
  std::vector<std::string> json_path;  // keys after the column
  bool json_as_text = false;           // last arrow was ->>
};

struct SelectItem {
  enum class Kind { star, column, embed } kind = Kind::column;
  Field field;                 // column
  std::string alias;           // output name; empty: the column or relation name
  std::string cast;            // ::type of a column
  std::string relation;        // embed: table name
  std::string hint;            // embed: !foreign-key-or-column
  bool inner = false;          // embed: !inner
  std::vector<SelectItem> children;
};

struct Filter {
  Field field;
  bool negated = false;
  std::string op;                    // eq, neq, gt, gte, lt, lte, like, ilike, is, in, cs, cd, ov
  std::string value;                 // every operator but `in`
  std::vector<std::string> list;     // `in`
};

struct Condition {
  enum class Kind { leaf, all, any } kind = Kind::leaf;
  bool negated = false;
  Filter filter;
  std::vector<Condition> children;
};

struct OrderTerm {
  Field field;
  bool descending = false;
  std::optional<bool> nulls_first;
};

// Filters, order and paging for one level: the root ("" path) or an embedding
// named by the aliases on the way to it ("enrollments.category").
struct LevelOptions {
  std::vector<Condition> conditions;
  std::vector<OrderTerm> order;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

struct ReadQuery {
  std::vector<SelectItem> select;  // empty: `*`
  std::vector<std::pair<std::string, LevelOptions>> levels;

  LevelOptions& level(const std::string& path);
  const LevelOptions* find_level(const std::string& path) const;
};

// Prefer header choices.
struct Preferences {
  enum class Return { minimal, representation, headers_only } return_kind = Return::minimal;
  bool count_exact = false;
  enum class Resolution { none, merge_duplicates, ignore_duplicates } resolution = Resolution::none;
  bool missing_default = false;
};

}  // namespace gateway::rest
