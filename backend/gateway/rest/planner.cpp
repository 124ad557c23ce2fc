/*
 * Turns a parsed REST request into one PostgreSQL statement and the list of its parameter values.
 * Each plan function creates a Builder, finds the table or function in the schema cache and builds
 * the select level by level, embeddings being nested levels; writes run in a CTE whose rows are
 * shaped the same way. Request values are bound as $n, while column names are checked against the
 * cache and quoted. The answer is one row: row count, total or null, and the body as JSON text.
 */
#include "rest/planner.hpp"

#include <algorithm>
#include <set>

#include "core/api_error.hpp"
#include "rest/cast_type.hpp"

namespace gateway::rest {

using nlohmann::json;

// Doubling each inner quote keeps the name from ending the identifier early: a"b becomes "a""b".
std::string quote_ident(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

std::string qualified(const std::string& name) { return "\"public\"." + quote_ident(name); }

// The columns a level can name: a table's, or a function result's.
struct Relation {
  std::string name;
  const std::vector<db::Column>* columns = nullptr;
  const db::Table* table = nullptr;  // null for a function result
};

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each item is quoted, so commas, braces and the word NULL stay plain text, and quotes and
// backslashes get a backslash: a,b and c"d become {"a,b","c\"d"}. No items give {}, the empty
// array.
std::string array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// A foreign key seen from the parent level. to_one decides between an object and an array in the
// answer; it holds when the parent has the key, or when the child's key columns are unique.
struct Relationship {
  const db::ForeignKey* fk;
  bool parent_holds_key;  // many-to-one
  bool to_one;
};

// Each non-empty clause starts with its own space, so callers join them without testing which are
// present. embed_sql also relies on where starting with exactly " WHERE ".
struct LevelSql {
  std::string projection;
  std::string where;  // " WHERE ..." or ""
  std::string order;  // " ORDER BY ..." or ""
  std::string limit;  // " LIMIT ... OFFSET ..." or ""
};

// Holds the state of one statement. All levels must share one Builder, or their placeholders and
// aliases would collide. It keeps references to the cache and the query, which must outlive it.
class Builder {
 public:
  Builder(const db::SchemaCache& cache, const ReadQuery& query) : cache_(cache), query_(query) {}

  std::vector<db::Param> params;

  // Positions start at 1, so the first call returns $1. An empty optional is kept as a SQL null.
  // The NUL check is there because PostgreSQL text cannot contain that byte.
  std::string bind(db::Param value) {
    if (value) require_no_nul(*value, "request value");
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size());
  }

  // Aliases run t0, t1 and so on over the whole statement, so a subquery can name its parent's row
  // without ambiguity.
  std::string next_alias() { return "t" + std::to_string(alias_count_++); }

  Relation table_relation(const std::string& name) const {
    const db::Table* t = cache_.table(name);
    if (!t)
      throw ApiError(404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache");
    return {t->name, &t->columns, t};
  }

  void require_column(const Relation& rel, const std::string& column) const {
    for (const auto& c : *rel.columns)
      if (c.name == column) return;
    throw ApiError(400, "42703", "column " + rel.name + "." + column + " does not exist");
  }

  // Column data with path a, 0 in the text form becomes (t0."data"->$1::text->>$2::int). Only the
  // last step may use ->>, as the steps before it must still yield JSON. The parentheses keep an
  // operator or cast added by the caller from binding to the last key alone.
  std::string field_sql(const Relation& rel, const std::string& alias, const Field& f) {
    require_column(rel, f.column);
    std::string s = alias + "." + quote_ident(f.column);
    if (f.json_path.empty()) return s;
    for (std::size_t i = 0; i < f.json_path.size(); ++i) {
      const bool last = i + 1 == f.json_path.size();
      s += (last && f.json_as_text) ? "->>" : "->";
      s += bind(f.json_path[i]) + (all_digits(f.json_path[i]) ? "::int" : "::text");
    }
    return "(" + s + ")";
  }

  // The operator comes from fixed text and the value is bound; an operator outside the list
  // throws. For in, the whole list is one array parameter, so the text does not grow with the
  // list, and an empty list equals no value.
  std::string filter_sql(const Relation& rel, const std::string& alias, const Filter& f) {
    const std::string lhs = field_sql(rel, alias, f.field);
    std::string s;
    if (f.op == "eq") s = lhs + " = " + bind(f.value);
    else if (f.op == "neq") s = lhs + " <> " + bind(f.value);
    else if (f.op == "gt") s = lhs + " > " + bind(f.value);
    else if (f.op == "gte") s = lhs + " >= " + bind(f.value);
    else if (f.op == "lt") s = lhs + " < " + bind(f.value);
    else if (f.op == "lte") s = lhs + " <= " + bind(f.value);
    else if (f.op == "like" || f.op == "ilike") {
      std::string pattern = f.value;
      std::replace(pattern.begin(), pattern.end(), '*', '%');
      s = lhs + "::text " + (f.op == "like" ? "LIKE " : "ILIKE ") + bind(pattern);
    } else if (f.op == "is") {
      // IS takes a keyword, not a parameter, so the word is mapped to fixed SQL; a word not listed
      // here becomes IS UNKNOWN.
      if (f.value == "null") s = lhs + " IS NULL";
      else if (f.value == "not_null") s = lhs + " IS NOT NULL";
      else if (f.value == "true") s = lhs + " IS TRUE";
      else if (f.value == "false") s = lhs + " IS FALSE";
      else s = lhs + " IS UNKNOWN";
    } else if (f.op == "in") s = lhs + " = ANY(" + bind(array_literal(f.list)) + ")";
    else if (f.op == "cs") s = lhs + " @> " + bind(f.value);
    else if (f.op == "cd") s = lhs + " <@ " + bind(f.value);
    else if (f.op == "ov") s = lhs + " && " + bind(f.value);
    else throw parse_error("\"unknown operator " + f.op + "\"");
    // A null field still does not match: NOT (null = 5) is null, which WHERE treats as false.
    return f.negated ? "NOT (" + s + ")" : s;
  }

  // Recurses through nested groups. The parentheses let a group such as (t0."a" = $1 OR t0."b" =
  // $2) be joined to other conditions with AND without changing its meaning. A condition's
  // negation is applied on top of the one its filter carries.
  std::string condition_sql(const Relation& rel, const std::string& alias, const Condition& c) {
    std::string s;
    if (c.kind == Condition::Kind::leaf) {
      s = filter_sql(rel, alias, c.filter);
    } else {
      const char* joiner = c.kind == Condition::Kind::any ? " OR " : " AND ";
      for (std::size_t i = 0; i < c.children.size(); ++i)
        s += (i ? joiner : "") + condition_sql(rel, alias, c.children[i]);
      s = "(" + s + ")";
    }
    return c.negated ? "NOT " + s : s;
  }

  // Finds the one foreign key that links parent and item, searching both directions. None is a
  // 400; several are a 300 that lists the key names, so the client can repeat the request with a
  // hint.
  Relationship resolve(const Relation& parent, const SelectItem& item) const {
    if (!parent.table)
      throw ApiError(400, "PGRST200", "Could not find a relationship between '" + parent.name + "' and '" +
                                          item.relation + "' in the schema cache");
    const db::Table* target = cache_.table(item.relation);
    std::vector<Relationship> found;
    if (target) {
      for (const auto& fk : cache_.foreign_keys()) {
        // A hint is the key's name or, for a single-column key, the column on either side.
        const bool hint_ok = item.hint.empty() || item.hint == fk.name ||
                             (fk.columns.size() == 1 && (item.hint == fk.columns[0] || item.hint == fk.ref_columns[0]));
        if (!hint_ok) continue;
        if (fk.table == parent.name && fk.ref_table == target->name) found.push_back({&fk, true, true});
        // A key from a table to itself fits both directions. The line above has then already added
        // it as many-to-one, and the last condition keeps it from being added again and reported
        // as ambiguous.
        if (fk.table == target->name && fk.ref_table == parent.name && !(fk.table == fk.ref_table && !found.empty()))
          found.push_back({&fk, false, target->is_unique(fk.columns)});
      }
    }
    if (found.empty())
      throw ApiError(400, "PGRST200",
                     "Could not find a relationship between '" + parent.name + "' and '" + item.relation +
                         "' in the schema cache",
                     "Searched for a foreign key relationship between '" + parent.name + "' and '" + item.relation +
                         (item.hint.empty() ? "'" : "' using the hint '" + item.hint + "'") + " in the schema 'public'");
    if (found.size() > 1) {
      std::string names;
      for (const auto& r : found) names += (names.empty() ? "" : ", ") + r.fk->name;
      throw ApiError(300, "PGRST201",
                     "Could not embed because more than one relationship was found for '" + parent.name + "' and '" +
                         item.relation + "'",
                     "Foreign keys: " + names,
                     "Try changing '" + item.relation + "' to one of the foreign key names, e.g. '" + item.relation +
                         "!" + found.front().fk->name + "'");
    }
    return found.front();
  }

  // Pairs the key's columns by position. With orders.customer_id referencing customers.id,
  // embedding customers in orders gives t1."id" = t0."customer_id", and orders in customers gives
  // t1."customer_id" = t0."id".
  static std::string join_sql(const Relationship& r, const std::string& parent_alias, const std::string& child_alias) {
    std::string s;
    for (std::size_t i = 0; i < r.fk->columns.size(); ++i) {
      if (i) s += " AND ";
      if (r.parent_holds_key)
        s += child_alias + "." + quote_ident(r.fk->ref_columns[i]) + " = " + parent_alias + "." + quote_ident(r.fk->columns[i]);
      else
        s += child_alias + "." + quote_ident(r.fk->columns[i]) + " = " + parent_alias + "." + quote_ident(r.fk->ref_columns[i]);
    }
    return s;
  }

  // A level's filters, order and limit are looked up under this path, for example orders.items. An
  // alias replaces the relation name in it, so the request must use the alias there too.
  static std::string child_path(const std::string& parent_path, const SelectItem& item) {
    const std::string name = item.alias.empty() ? item.relation : item.alias;
    return parent_path.empty() ? name : parent_path + "." + name;
  }

  // WHERE conditions of one level: its filters and its inner embeddings.
  std::vector<std::string> level_conditions(const Relation& rel, const std::string& alias,
                                            const std::vector<SelectItem>& select, const std::string& path) {
    std::vector<std::string> parts;
    if (const LevelOptions* options = query_.find_level(path))
      for (const auto& c : options->conditions) parts.push_back(condition_sql(rel, alias, c));
    // An inner embedding drops parents without a matching child. EXISTS rather than a join keeps a
    // parent with three matching children as one row.
    for (const auto& item : select) {
      if (item.kind != SelectItem::Kind::embed || !item.inner) continue;
      const Relationship r = resolve(rel, item);
      const Relation child = table_relation(r.parent_holds_key ? r.fk->ref_table : r.fk->table);
      // embed_sql makes a separate subquery for the same item, so this one has its own alias and
      // binds the child's filters again.
      const std::string child_alias = next_alias();
      const std::string cpath = child_path(path, item);
      used_paths.insert(cpath);
      std::string exists = "EXISTS (SELECT 1 FROM " + qualified(child.name) + " AS " + child_alias + " WHERE " +
                           join_sql(r, alias, child_alias);
      for (const auto& cond : level_conditions(child, child_alias, item.children, cpath)) exists += " AND " + cond;
      parts.push_back(exists + ")");
    }
    return parts;
  }

  // Makes an embedding as a subquery in the parent's select list, tied to the parent's row by the
  // join condition. It and build_level call each other, which is how embeddings nest.
  std::string embed_sql(const Relation& parent, const std::string& parent_alias, const SelectItem& item,
                        const std::string& parent_path) {
    const Relationship r = resolve(parent, item);
    const Relation child = table_relation(r.parent_holds_key ? r.fk->ref_table : r.fk->table);
    const std::string child_alias = next_alias();
    const std::string cpath = child_path(parent_path, item);
    used_paths.insert(cpath);
    LevelSql level = build_level(child, child_alias, item.children, cpath, true);
    std::string where = " WHERE " + join_sql(r, parent_alias, child_alias);
    // Drops the 7 characters of " WHERE " so that the child's conditions can follow the join with
    // AND.
    if (!level.where.empty()) where += " AND " + level.where.substr(7);
    const std::string inner = "SELECT " + level.projection + " FROM " + qualified(child.name) + " AS " + child_alias +
                              where + level.order + level.limit;
    const std::string name = item.alias.empty() ? item.relation : item.alias;
    // A to-one child becomes an object, or null when no row matches. The subquery may return at
    // most one row, which the uniqueness behind to_one ensures. In the to-many form, coalesce
    // turns the null that json_agg gives for no rows into [].
    if (r.to_one) return "(SELECT row_to_json(pgrst_e) FROM (" + inner + ") AS pgrst_e) AS " + quote_ident(name);
    return "coalesce((SELECT json_agg(pgrst_e) FROM (" + inner + ") AS pgrst_e), '[]') AS " + quote_ident(name);
  }

  std::string order_sql(const Relation& rel, const std::string& alias, const std::vector<OrderTerm>& terms) {
    if (terms.empty()) return "";
    std::string s = " ORDER BY ";
    for (std::size_t i = 0; i < terms.size(); ++i) {
      if (i) s += ", ";
      s += field_sql(rel, alias, terms[i].field) + (terms[i].descending ? " DESC" : " ASC");
      // Unset leaves PostgreSQL's default: nulls last when ascending, first when descending.
      if (terms[i].nulls_first) s += *terms[i].nulls_first ? " NULLS FIRST" : " NULLS LAST";
    }
    return s;
  }

  // An offset of 0 is left out since it skips nothing, but a limit of 0 is kept and answers no
  // rows.
  std::string limit_sql(std::optional<long long> limit, std::optional<long long> offset) {
    std::string s;
    if (limit) s += " LIMIT " + bind(std::to_string(*limit));
    if (offset && *offset > 0) s += " OFFSET " + bind(std::to_string(*offset));
    return s;
  }

  // `with_paging` false leaves limit and offset out (and binds nothing for
  // them): the answer of a write shows every row it wrote.
  LevelSql build_level(const Relation& rel, const std::string& alias, const std::vector<SelectItem>& select,
                       const std::string& path, bool with_conditions,
                       std::optional<long long> default_limit = std::nullopt,
                       std::optional<long long> default_offset = std::nullopt, bool with_paging = true) {
    // Output columns are built first, then conditions, then order and paging. Bound values are
    // numbered in that order, which the finished text need not follow.
    LevelSql out;
    std::vector<std::string> items;
    if (select.empty()) items.push_back(alias + ".*");
    for (const auto& item : select) {
      switch (item.kind) {
        case SelectItem::Kind::star:
          items.push_back(alias + ".*");
          break;
        case SelectItem::Kind::column: {
          std::string expr = field_sql(rel, alias, item.field);
          if (!item.cast.empty()) {
            // A type name cannot be a bound parameter and goes into the text itself, so only a
            // name from the fixed list is accepted.
            const auto type = allowed_cast_type(item.cast);
            if (!type) throw parse_error("\"failed to parse select parameter\"", "a cast names a plain data type");
            expr = "(" + expr + ")::" + *type;
          }
          // The output name is the alias, else the last JSON key, else the column: data->a->>b is
          // answered as b.
          const std::string name = !item.alias.empty() ? item.alias
                                   : item.field.json_path.empty() ? item.field.column
                                                                  : item.field.json_path.back();
          items.push_back(expr + " AS " + quote_ident(name));
          break;
        }
        case SelectItem::Kind::embed:
          if (item.children.empty()) {
            // An empty embedding only filters (with !inner); it adds no output.
            used_paths.insert(child_path(path, item));
            break;
          }
          items.push_back(embed_sql(rel, alias, item, path));
          break;
      }
    }
    if (items.empty()) items.push_back(alias + ".*");
    for (std::size_t i = 0; i < items.size(); ++i) out.projection += (i ? ", " : "") + items[i];
    // finish_write passes false: an update has already been filtered, and testing its result again
    // would hide a row whose new values no longer match.
    if (with_conditions) {
      auto conditions = level_conditions(rel, alias, select, path);
      for (std::size_t i = 0; i < conditions.size(); ++i) out.where += (i ? " AND " : " WHERE ") + conditions[i];
    }
    const LevelOptions* options = query_.find_level(path);
    if (options) out.order = order_sql(rel, alias, options->order);
    if (!with_paging) return out;
    // Limit and offset fall back separately, so a request with its own limit still takes the
    // default offset.
    std::optional<long long> limit = options && options->limit ? options->limit : default_limit;
    std::optional<long long> offset = options && options->offset ? options->offset : default_offset;
    out.limit = limit_sql(limit, offset);
    return out;
  }

  // Options addressed to an embedding that was not met would otherwise be ignored silently. The
  // root has the empty path and is exempt. Call this after the select has been built, since that
  // fills used_paths.
  void check_all_levels_used() const {
    for (const auto& [path, options] : query_.levels) {
      if (path.empty() || used_paths.count(path)) continue;
      throw ApiError(400, "PGRST108", "'" + path + "' is not an embedded resource in this request",
                     std::nullopt, "Verify that '" + path + "' is included in the 'select' query parameter.");
    }
  }

  std::set<std::string> used_paths;

 private:
  const db::SchemaCache& cache_;
  const ReadQuery& query_;
  int alias_count_ = 0;
};

// A single answer is element 0 of the aggregate, so further rows are left out of the body while
// the count beside it still includes them. No rows give null for a single answer and [] for a
// list, instead of a SQL null.
std::string body_expr(bool single) {
  return single ? "coalesce((json_agg(pgrst_rows) -> 0)::text, 'null')"
                : "coalesce(json_agg(pgrst_rows), '[]')::text";
}

// Columns written by a payload: ?columns=..., else the keys of the objects.
std::vector<std::string> payload_columns(const Builder& b, const Relation& rel, const json& rows,
                                         const std::optional<std::string>& columns_param) {
  std::vector<std::string> cols;
  if (columns_param) {
    std::string item;
    // Runs one step past the end so that the last name is stored like the others. Quotes are
    // removed and empty names skipped: a,"b", gives a and b.
    for (std::size_t i = 0; i <= columns_param->size(); ++i) {
      if (i == columns_param->size() || (*columns_param)[i] == ',') {
        std::string name = item;
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        if (!name.empty()) cols.push_back(name);
        item.clear();
      } else {
        item += (*columns_param)[i];
      }
    }
  } else {
    // Takes the union of the keys in the order first met, so a key found in one row only is still
    // written: rows with keys a and a, b give a, b.
    for (const auto& row : rows)
      for (const auto& [key, value] : row.items())
        if (std::find(cols.begin(), cols.end(), key) == cols.end()) cols.push_back(key);
  }
  // Each name must exist, because plan_insert dereferences the column it looks up by that name.
  for (const auto& c : cols) {
    bool known = false;
    for (const auto& column : *rel.columns) known = known || column.name == c;
    if (!known)
      throw ApiError(400, "PGRST204", "Could not find the '" + c + "' column of '" + rel.name + "' in the schema cache");
  }
  (void)b;
  return cols;
}

std::string column_list(const std::vector<std::string>& cols, const std::string& prefix = "") {
  std::string s;
  for (std::size_t i = 0; i < cols.size(); ++i) s += (i ? ", " : "") + prefix + quote_ident(cols[i]);
  return s;
}

// The answer of a write: the rows written, shaped by ?select= when asked for.
Plan finish_write(Builder& b, const Relation& rel, const ReadQuery& query, const std::string& mutation,
                  const WriteOptions& options) {
  const bool representation = options.prefer.return_kind == Preferences::Return::representation;
  const std::string total = options.prefer.count_exact ? "count(*)" : "NULL::bigint";
  // The mutation has to return the table's columns, as the outer query reads them through the CTE.
  // Reading the table itself would not do: within the same statement it still shows its state
  // before the write.
  std::string sql = "WITH pgrst_mut AS (" + mutation + ") ";
  if (!representation) {
    sql += "SELECT count(*), " + total + ", NULL::text FROM pgrst_mut";
  } else {
    const std::string alias = b.next_alias();
    LevelSql level = b.build_level(rel, alias, query.select, "", false, std::nullopt, std::nullopt, false);
    sql += "SELECT count(*), " + total + ", " + body_expr(options.single) + " FROM (SELECT " + level.projection +
           " FROM pgrst_mut AS " + alias + level.order + ") AS pgrst_rows";
  }
  b.check_all_levels_used();
  return {sql, std::move(b.params)};
}

// The WHERE clause of an update or delete. With limit or offset on the root
// it acts on exactly the rows a read with the same filters, order, limit and
// offset would answer (picked by row address under the same row rules); that
// needs an explicit order, or "the first n rows" would mean any n rows.
std::string root_where(Builder& b, const Relation& rel, const ReadQuery& query, const std::string& alias) {
  const LevelOptions* root = query.find_level("");
  const bool limited = root && (root->limit || root->offset);
  // With paging the filters move into a subquery over the same table, which needs an alias of its
  // own.
  const std::string filter_alias = limited ? b.next_alias() : alias;
  std::string where;
  auto conditions = b.level_conditions(rel, filter_alias, {}, "");
  for (std::size_t i = 0; i < conditions.size(); ++i) where += (i ? " AND " : " WHERE ") + conditions[i];
  if (!limited) return where;
  if (root->order.empty())
    throw ApiError(400, "PGRST109", "A 'limit' was applied without an explicit 'order'", std::nullopt,
                   "Apply an 'order' using unique column(s)");
  const std::string order = b.order_sql(rel, filter_alias, root->order);
  const std::string paging = b.limit_sql(root->limit, root->offset);
  // PostgreSQL's UPDATE and DELETE take no ORDER BY or LIMIT, so the subquery picks the rows and
  // hands over their ctid, for example t0.ctid = ANY(ARRAY(SELECT t1.ctid ... ORDER BY t1."id" ASC
  // LIMIT $1)).
  return " WHERE " + alias + ".ctid = ANY(ARRAY(SELECT " + filter_alias + ".ctid FROM " + qualified(rel.name) + " AS " +
         filter_alias + where + order + paging + "))";
}

// Limit and offset choose rows to read or to change; an insert has none to choose.
void refuse_paging_of_insert(const ReadQuery& query) {
  const LevelOptions* root = query.find_level("");
  if (root && (root->limit || root->offset))
    throw ApiError(400, "PGRST100", "\"limit and offset do not apply to an insert\"");
}

// Converts one function argument to text for its type. A JSON null becomes a SQL null whatever the
// type.
db::Param json_to_param(const json& v, const std::string& type) {
  if (v.is_null()) return std::nullopt;
  // Tested before the string case, so a string for a json argument keeps its JSON quotes, while a
  // text argument gets the bare characters.
  if (type == "json" || type == "jsonb") return v.dump();
  if (v.is_string()) return v.get<std::string>();
  // [1,"x"] for a text[] argument becomes {"1","x"}; for a type that is not an array it is sent as
  // JSON text.
  if (v.is_array() && type.size() > 2 && type.compare(type.size() - 2, 2, "[]") == 0) {
    std::vector<std::string> items;
    for (const auto& e : v) items.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return array_literal(items);
  }
  return v.dump();
}

}  // namespace

Plan plan_read(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query, const ReadOptions& options) {
  Builder b(cache, query);
  const Relation rel = b.table_relation(table);
  const std::string alias = b.next_alias();
  LevelSql level = b.build_level(rel, alias, query.select, "", true, options.range_limit, options.range_offset);
  const std::string from = " FROM " + qualified(rel.name) + " AS " + alias;
  // The total repeats the filter but not the limit, so it counts the rows of all pages. Both
  // places use the same placeholders, which numbered parameters allow.
  const std::string total = options.count ? "(SELECT count(*) FROM " + qualified(rel.name) + " AS " + alias + level.where + ")"
                                          : "NULL::bigint";
  b.check_all_levels_used();
  std::string sql = "SELECT count(*), " + total + ", " + body_expr(options.single) + " FROM (SELECT " +
                    level.projection + from + level.where + level.order + level.limit + ") AS pgrst_rows";
  return {sql, std::move(b.params)};
}

Plan plan_insert(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query, const json& payload,
                 const WriteOptions& options) {
  Builder b(cache, query);
  const Relation rel = b.table_relation(table);
  refuse_paging_of_insert(query);
  if (!payload.is_object() && !payload.is_array())
    throw ApiError(400, "PGRST102", "Empty or invalid json");
  const json rows = payload.is_array() ? payload : json::array({payload});
  for (const auto& row : rows)
    if (!row.is_object()) throw ApiError(400, "PGRST102", "All object keys must match");
  const auto cols = payload_columns(b, rel, rows, options.columns);
  std::string mutation;
  // The object {} writes one row of defaults. An array without keys, such as [], writes nothing,
  // but finish_write still needs a query with the table's columns to read from.
  if (cols.empty() && payload.is_object()) {
    mutation = "INSERT INTO " + qualified(rel.name) + " AS pgrst_t DEFAULT VALUES RETURNING pgrst_t.*";
  } else if (cols.empty()) {
    mutation = "SELECT * FROM " + qualified(rel.name) + " WHERE false";
  } else {
    mutation = "INSERT INTO " + qualified(rel.name) + " AS pgrst_t (" + column_list(cols) + ") SELECT ";
    if (options.prefer.missing_default) {
      // A key missing from a row takes the column's default, not null.
      for (std::size_t i = 0; i < cols.size(); ++i) {
        // The pointer is not null, as payload_columns has matched the name against this table.
        // default_expr is SQL from the schema cache, not from the request, so it can stand in the
        // text.
        const db::Column* column = rel.table->column(cols[i]);
        // The test is for the key, not its value: with a default of 5, a row with "n":null writes
        // null and a row without n writes 5.
        mutation += (i ? ", " : "") + std::string("CASE WHEN pgrst_j ? ") + b.bind(cols[i]) + "::text THEN pgrst_r." +
                    quote_ident(cols[i]) + " ELSE " + (column->default_expr.empty() ? "NULL" : column->default_expr) +
                    " END";
      }
      // LATERAL expands each array element to a typed row of its own; jsonb is needed for the ?
      // operator.
      mutation += " FROM jsonb_array_elements(" + b.bind(rows.dump()) + "::jsonb) AS pgrst_j, LATERAL "
                  "jsonb_populate_record(NULL::" + qualified(rel.name) + ", pgrst_j) AS pgrst_r";
    } else {
      mutation += column_list(cols) + " FROM json_populate_recordset(NULL::" + qualified(rel.name) + ", " +
                  b.bind(rows.dump()) + "::json)";
    }
    // With no resolution chosen a duplicate key stays a database error, which status_for_sqlstate
    // maps to 409.
    if (options.prefer.resolution != Preferences::Resolution::none) {
      std::vector<std::string> conflict;
      if (options.on_conflict) {
        // The empty array stands for no rows: this call only splits and checks the names in
        // on_conflict.
        conflict = payload_columns(b, rel, json::array(), options.on_conflict);
      } else {
        conflict = rel.table->primary_key;
      }
      if (conflict.empty())
        throw ApiError(400, "PGRST103", "An upsert needs ?on_conflict= or a primary key on '" + rel.name + "'");
      mutation += " ON CONFLICT (" + column_list(conflict) + ")";
      // Rows skipped this way do not appear in RETURNING, so neither the count nor the body
      // includes them.
      if (options.prefer.resolution == Preferences::Resolution::ignore_duplicates) {
        mutation += " DO NOTHING";
      } else {
        mutation += " DO UPDATE SET ";
        // EXCLUDED is the row that was to be inserted. Only payload columns are overwritten; the
        // others keep their stored values.
        for (std::size_t i = 0; i < cols.size(); ++i)
          mutation += (i ? ", " : "") + quote_ident(cols[i]) + " = EXCLUDED." + quote_ident(cols[i]);
      }
    }
    mutation += " RETURNING pgrst_t.*";
  }
  return finish_write(b, rel, query, mutation, options);
}

Plan plan_update(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query, const json& payload,
                 const WriteOptions& options) {
  Builder b(cache, query);
  const Relation rel = b.table_relation(table);
  if (!payload.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  const auto cols = payload_columns(b, rel, json::array({payload}), std::nullopt);
  const std::string alias = b.next_alias();
  // Built before the body is bound, so with one plain filter the filter is $1 and the body $2,
  // although the body comes first in the text.
  const std::string where = root_where(b, rel, query, alias);
  std::string mutation;
  if (cols.empty()) {
    // Nothing to change: answer the matching rows unchanged.
    mutation = "SELECT " + alias + ".* FROM " + qualified(rel.name) + " AS " + alias + where;
  } else {
    mutation = "UPDATE " + qualified(rel.name) + " AS " + alias + " SET ";
    for (std::size_t i = 0; i < cols.size(); ++i)
      mutation += (i ? ", " : "") + quote_ident(cols[i]) + " = pgrst_body." + quote_ident(cols[i]);
    // The body is converted to a row of the table's type, so each value gets its column's type.
    // RETURNING names the table's alias, which keeps the columns of pgrst_body out of the result.
    mutation += " FROM (SELECT * FROM json_populate_record(NULL::" + qualified(rel.name) + ", " +
                b.bind(payload.dump()) + "::json)) AS pgrst_body" + where + " RETURNING " + alias + ".*";
  }
  return finish_write(b, rel, query, mutation, options);
}

Plan plan_delete(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query,
                 const WriteOptions& options) {
  Builder b(cache, query);
  const Relation rel = b.table_relation(table);
  const std::string alias = b.next_alias();
  const std::string where = root_where(b, rel, query, alias);
  const std::string mutation = "DELETE FROM " + qualified(rel.name) + " AS " + alias + where + " RETURNING " + alias + ".*";
  return finish_write(b, rel, query, mutation, options);
}

// Chooses an overload by argument names, not types; the first candidate that fits wins, so their
// order matters.
RpcCall resolve_rpc(const db::SchemaCache& cache, const std::string& name, const json& args) {
  const auto candidates = cache.functions(name);
  std::vector<std::string> keys;
  if (args.is_object())
    for (const auto& [k, v] : args.items()) keys.push_back(k);
  for (const db::Function* f : candidates) {
    // One unnamed json argument takes the whole body.
    if (f->args.size() == 1 && f->args[0].name.empty() && (f->args[0].type == "json" || f->args[0].type == "jsonb"))
      return {f, args};
    // A fit needs each key to name an argument and each argument without a default to have a key.
    // For a function with a and an optional b, the keys a or a, b fit, while b alone or a, c do
    // not.
    bool fits = true;
    for (const auto& k : keys)
      fits = fits && std::any_of(f->args.begin(), f->args.end(), [&](const db::FunctionArg& a) { return a.name == k; });
    for (const auto& a : f->args)
      fits = fits && (a.has_default || std::find(keys.begin(), keys.end(), a.name) != keys.end());
    // A body that is not an object has no keys, so here it fits only a function whose arguments
    // all have defaults; an empty object replaces it, as plan_rpc looks arguments up by name.
    if (fits) return {f, args.is_object() ? args : json::object()};
  }
  std::string list;
  for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + keys[i];
  throw ApiError(404, "PGRST202", "Could not find the function public." + name + "(" + list + ") in the schema cache",
                 "Searched for the function public." + name + " with parameters " + (list.empty() ? "(none)" : list) +
                     " or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.");
}

// Builds the call, then shapes the answer by the kind of result: void, one scalar, a set of
// scalars, or rows.
Plan plan_rpc(const db::SchemaCache& cache, const RpcCall& call, const ReadQuery& query, const ReadOptions& options) {
  Builder b(cache, query);
  const db::Function& f = *call.function;
  std::string arguments;
  if (f.args.size() == 1 && f.args[0].name.empty()) {
    arguments = b.bind(call.args.dump()) + "::" + f.args[0].type;
  } else {
    // Named notation, as in "a" := $1::integer, lets absent arguments be left out so that their
    // defaults apply. The type comes from the function's definition, not from the request.
    for (const auto& a : f.args) {
      if (!call.args.contains(a.name)) continue;
      arguments += (arguments.empty() ? "" : ", ") + quote_ident(a.name) + " := " +
                   b.bind(json_to_param(call.args[a.name], a.type)) + "::" + a.type;
    }
  }
  const std::string invocation = qualified(f.name) + "(" + arguments + ")";
  if (f.returns_void) {
    b.check_all_levels_used();
    return {"SELECT 1::bigint, NULL::bigint, 'null'::text FROM (SELECT " + invocation + ") AS pgrst_v", std::move(b.params)};
  }
  const std::string alias = b.next_alias();
  if (f.returns_scalar && !f.returns_set) {
    b.check_all_levels_used();
    // A json or jsonb value's text is already its JSON: to_json would copy a
    // long answer (a whole list in one value) once more for nothing.
    const bool json_value = f.return_type == "json" || f.return_type == "jsonb";
    // to_json adds the quotes JSON needs, so the text value a becomes "a". A SQL null result is
    // turned into the JSON null below.
    const std::string text = json_value ? "(" + invocation + ")::text" : "to_json(" + invocation + ")::text";
    return {"SELECT 1::bigint, NULL::bigint, coalesce(" + text + ", 'null')", std::move(b.params)};
  }
  // The alias of a function that returns plain values also names its single column, so selecting
  // t0 gives the value itself.
  if (f.returns_scalar) {
    const LevelOptions* root = query.find_level("");
    std::string limit = b.limit_sql(root && root->limit ? root->limit : options.range_limit,
                                    root && root->offset ? root->offset : options.range_offset);
    b.check_all_levels_used();
    return {"SELECT count(*), NULL::bigint, coalesce(json_agg(pgrst_rows.pgrst_value), '[]')::text FROM (SELECT " +
                alias + " AS pgrst_value FROM " + invocation + " AS " + alias + limit + ") AS pgrst_rows",
            std::move(b.params)};
  }
  // table stays null even when the function returns a table's rows, so resolve refuses embeddings
  // here.
  Relation rel;
  rel.name = f.name;
  if (f.return_table) {
    const db::Table* t = cache.table(*f.return_table);
    if (!t) throw ApiError(500, "PGRST000", "The result type of " + f.name + " is not in the schema cache");
    rel.columns = &t->columns;
  } else {
    rel.columns = &f.out_columns;
  }
  LevelSql level = b.build_level(rel, alias, query.select, "", true, options.range_limit, options.range_offset);
  const std::string from = " FROM " + invocation + " AS " + alias;
  const std::string total = options.count ? "(SELECT count(*)" + from + level.where + ")" : "NULL::bigint";
  b.check_all_levels_used();
  // A function that returns one row, not a set, is answered as an object even when the caller did
  // not ask for a single one.
  return {"SELECT count(*), " + total + ", " + body_expr(options.single || !f.returns_set) + " FROM (SELECT " +
              level.projection + from + level.where + level.order + level.limit + ") AS pgrst_rows",
          std::move(b.params)};
}

}  // namespace gateway::rest
