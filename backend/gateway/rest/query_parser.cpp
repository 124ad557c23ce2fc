/*
 * Parses the query string and headers of a REST request into the ReadQuery, Preferences and range
 * values that planning works from. parse_read_query is the main path: it splits each key into an
 * embedding path and a last segment, finds or creates the LevelOptions for that path, and lets the
 * last segment decide which parser reads the value. Select lists and logic trees recurse through
 * their parentheses, and every list is cut by split_top_level, so nested commas stay with their
 * item. Malformed query text throws parse_error, whereas an unusable range or an unknown Prefer
 * token is ignored.
 */
#include "rest/query_parser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "core/api_error.hpp"
#include "rest/cast_type.hpp"

namespace gateway::rest {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Splits at `sep` outside parentheses and double quotes.
std::vector<std::string> split_top_level(const std::string& text, char sep) {
  // Always yields at least one part: empty text gives one empty string, not an empty vector.
  // Callers for which blank means "no items" must test for that before splitting.
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Quotes and backslashes are copied through unchanged, so unquote can still decode the part
    // later. An escaped character is taken together with its backslash, which keeps \" from ending
    // the quoted run.
    if (quoted) {
      current += c;
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    // Checked at each closing parenthesis, because a final depth of zero would also accept text
    // such as ")(".
    if (c == ')' && --depth < 0) throw parse_error("\"failed to parse\" (unbalanced parentheses)", text);
    if (c == sep && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (quoted || depth != 0) throw parse_error("\"failed to parse\" (unbalanced quotes or parentheses)", text);
  parts.push_back(current);
  return parts;
}

// A double-quoted value loses its quotes; \" and \\ are unescaped.
std::string unquote(const std::string& v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    // The bound leaves out the closing quote, so a backslash directly before it is kept as a plain
    // character instead of swallowing the quote.
    if (v[i] == '\\' && i + 2 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

// Bytes from 0x80 up are accepted so that UTF-8 names pass. The cast is needed because char may be
// signed, in which case such bytes would compare as negative.
bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

void require_name(const std::string& name, const std::string& context) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_identifier_char))
    throw parse_error("\"failed to parse select parameter (" + context + ")\"",
                      "unexpected characters in \"" + name + "\"");
}

long long parse_count(const std::string& key, const std::string& value) {
  // from_chars skips no whitespace and stops at the first character it can't use, so the end
  // pointer must be checked to reject "10x". It does accept a minus sign, hence the test for n <
  // 0; empty or overflowing input is reported through ec.
  long long n = -1;
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 0)
    throw parse_error("\"failed to parse " + key + " parameter (" + value + ")\"", "expected a non-negative integer");
  return n;
}

// Searched with a std::string, so std::find compares contents, not pointers. Matching is exact and
// case-sensitive.
const std::array<const char*, 13> kOperators = {"eq", "neq", "gt", "gte", "lt", "lte", "like",
                                                 "ilike", "is", "in", "cs", "cd", "ov"};

SelectItem parse_select_item(const std::string& raw) {
  std::string text = raw;
  SelectItem item;
  if (text == "*") {
    item.kind = SelectItem::Kind::star;
    return item;
  }
  // alias:rest, where the colon is not part of a "::" cast.
  const auto paren = text.find('(');
  // Only colons before the first parenthesis count, since later ones belong to the children. For
  // "total:price::text" the single colon ends the alias "total" and leaves "price::text"; for
  // "price::text" the double colon stops the scan with no alias.
  for (std::size_t i = 0; i < text.size() && i < paren; ++i) {
    if (text[i] == ':') {
      if (i + 1 < text.size() && text[i + 1] == ':') break;
      item.alias = trim(text.substr(0, i));
      require_name(item.alias, raw);
      text = trim(text.substr(i + 1));
      break;
    }
  }
  if (paren != std::string::npos) {
    if (text.back() != ')') throw parse_error("\"failed to parse select parameter (" + raw + ")\"");
    // Searched again because removing an alias shifts the text: in "a:rel(x)" the parenthesis
    // moves from index 5 to 3. The earlier position only tells that this is an embedding.
    const auto open = text.find('(');
    std::string head = text.substr(0, open);
    const std::string inside = text.substr(open + 1, text.size() - open - 2);
    item.kind = SelectItem::Kind::embed;
    auto bang = head.find('!');
    item.relation = head.substr(0, bang);
    require_name(item.relation, raw);
    while (bang != std::string::npos) {
      const auto next = head.find('!', bang + 1);
      const std::string part = head.substr(bang + 1, next == std::string::npos ? std::string::npos : next - bang - 1);
      // "left" is accepted but changes nothing, as inner is false by default. Any other word
      // becomes the hint, and with several the last one wins.
      if (part == "inner") {
        item.inner = true;
      } else if (part == "left") {
      } else {
        require_name(part, raw);
        item.hint = part;
      }
      bang = next;
    }
    // Blank parentheses are a valid embedding with no children. They are handled here because
    // parse_select rejects an empty item.
    item.children = trim(inside).empty() ? std::vector<SelectItem>{} : parse_select(inside);
    return item;
  }
  const auto cast = text.find("::");
  if (cast != std::string::npos) {
    // The cast is taken off before the field is parsed, so it can follow a JSON path as in
    // "data->>n::text". What is stored is the name allowed_cast_type returns, not the caller's
    // spelling.
    const auto type = allowed_cast_type(text.substr(cast + 2));
    if (!type)
      throw parse_error("\"failed to parse select parameter (" + raw + ")\"",
                        "a cast names a plain data type: text, an integer or numeric type, boolean, a date or time "
                        "type, uuid, json or jsonb, or an array of one");
    item.cast = *type;
    text = text.substr(0, cast);
  }
  item.kind = SelectItem::Kind::column;
  item.field = parse_field(text);
  return item;
}

}  // namespace

Field parse_field(const std::string& text) {
  Field f;
  auto pos = text.find("->");
  f.column = trim(text.substr(0, pos));
  require_name(f.column, text);
  while (pos != std::string::npos) {
    // Each arrow overwrites json_as_text, so the last one decides. "data->a->>b" gives column
    // "data", path "a", "b" and text output. Only the column goes through require_name; a key may
    // hold any characters but must not be empty.
    bool as_text = text.compare(pos, 3, "->>") == 0;
    const auto start = pos + (as_text ? 3 : 2);
    pos = text.find("->", start);
    std::string key = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    if (key.empty()) throw parse_error("\"failed to parse field (" + text + ")\"");
    f.json_path.push_back(unquote(key));
    f.json_as_text = as_text;
  }
  return f;
}

std::vector<SelectItem> parse_select(const std::string& text) {
  std::vector<SelectItem> items;
  // supabase-js strips whitespace outside quotes; accept it anyway.
  for (const auto& part : split_top_level(text, ',')) {
    const std::string t = trim(part);
    if (t.empty()) throw parse_error("\"failed to parse select parameter (" + text + ")\"", "empty item");
    items.push_back(parse_select_item(t));
  }
  return items;
}

Condition parse_filter_value(const std::string& column, const std::string& value) {
  Condition c;
  c.filter.field = parse_field(column);
  std::string rest = value;
  if (starts_with(rest, "not.")) {
    c.filter.negated = true;
    rest = rest.substr(4);
  }
  // Only the first dot after an optional "not." separates operator from operand, so "eq.1.5"
  // compares with "1.5" and "not.in.(a,b)" is a negated list.
  const auto dot = rest.find('.');
  const std::string op = rest.substr(0, dot);
  if (std::find(kOperators.begin(), kOperators.end(), op) == kOperators.end() || dot == std::string::npos)
    throw parse_error("\"failed to parse filter (" + value + ")\"", "unknown or missing operator \"" + op + "\"");
  c.filter.op = op;
  const std::string operand = rest.substr(dot + 1);
  if (op == "in") {
    if (operand.size() < 2 || operand.front() != '(' || operand.back() != ')')
      throw parse_error("\"failed to parse filter (" + value + ")\"", "an in list is written (a,b,c)");
    const std::string inside = operand.substr(1, operand.size() - 2);
    // "in.()" is valid and leaves the list empty. Items are split before they lose their quotes,
    // so ("a,b",c) yields two values: a,b and c.
    if (!trim(inside).empty())
      for (const auto& v : split_top_level(inside, ',')) c.filter.list.push_back(unquote(trim(v)));
  } else if (op == "is") {
    static const std::array<const char*, 5> allowed = {"null", "not_null", "true", "false", "unknown"};
    // Lowercased before the check, so "is.NULL" is accepted and the stored value is always one of
    // the five spellings above.
    std::string lowered = operand;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
    if (std::find(allowed.begin(), allowed.end(), lowered) == allowed.end())
      throw parse_error("\"failed to parse filter (" + value + ")\"", "is takes null, not_null, true, false or unknown");
    c.filter.value = lowered;
  } else {
    c.filter.value = unquote(operand);
  }
  return c;
}

Condition parse_logic_tree(bool any, bool negated, const std::string& text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    throw parse_error("\"failed to parse logic tree (" + text + ")\"", "expected (filter,filter,...)");
  Condition tree;
  tree.kind = any ? Condition::Kind::any : Condition::Kind::all;
  tree.negated = negated;
  for (const auto& raw : split_top_level(text.substr(1, text.size() - 2), ',')) {
    std::string item = trim(raw);
    bool item_negated = false;
    // The prefix is removed only from this copy, because "not." at the front negates a group. A
    // single filter carries its negation after the column, as in "age.not.eq.5", which
    // parse_filter_value handles from the untouched item.
    std::string probe = item;
    if (starts_with(probe, "not.")) {
      item_negated = true;
      probe = probe.substr(4);
    }
    if (starts_with(probe, "and(") || starts_with(probe, "or(")) {
      const bool item_any = starts_with(probe, "or(");
      // Skips just the word "or" or "and", leaving the opening parenthesis that the recursive call
      // expects to find first.
      tree.children.push_back(parse_logic_tree(item_any, item_negated, probe.substr(item_any ? 2 : 3)));
      continue;
    }
    const auto dot = item.find('.');
    if (dot == std::string::npos || dot == 0)
      throw parse_error("\"failed to parse logic tree (" + text + ")\"", "expected column.operator.value in \"" + item + "\"");
    tree.children.push_back(parse_filter_value(item.substr(0, dot), item.substr(dot + 1)));
  }
  if (tree.children.empty()) throw parse_error("\"failed to parse logic tree (" + text + ")\"", "empty group");
  return tree;
}

std::vector<OrderTerm> parse_order(const std::string& text) {
  std::vector<OrderTerm> terms;
  for (const auto& raw : split_top_level(text, ',')) {
    const std::string item = trim(raw);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The column may hold "->" arrows; modifiers follow the last dots.
    while (true) {
      const auto dot = item.find('.', start);
      parts.push_back(item.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    OrderTerm term;
    term.field = parse_field(parts[0]);
    // Modifiers may come in any order, and a later one overrides an earlier one of its kind.
    // nulls_first stays unset unless named, which keeps "not specified" distinct from either
    // choice.
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "asc") term.descending = false;
      else if (parts[i] == "desc") term.descending = true;
      else if (parts[i] == "nullsfirst") term.nulls_first = true;
      else if (parts[i] == "nullslast") term.nulls_first = false;
      else throw parse_error("\"failed to parse order (" + text + ")\"", "unknown modifier \"" + parts[i] + "\"");
    }
    terms.push_back(std::move(term));
  }
  return terms;
}

// Finds the level or appends an empty one, so several keys for the same path build up one entry.
// The reference points into a vector: a later call that adds a level may invalidate it.
LevelOptions& ReadQuery::level(const std::string& path) {
  for (auto& [p, options] : levels)
    if (p == path) return options;
  levels.emplace_back(path, LevelOptions{});
  return levels.back().second;
}

// Returns nullptr when no key addressed this path. Unlike level(), it never creates an entry.
const LevelOptions* ReadQuery::find_level(const std::string& path) const {
  for (const auto& [p, options] : levels)
    if (p == path) return &options;
  return nullptr;
}

ReadQuery parse_read_query(const QueryParams& params, const std::vector<std::string>& skip_keys) {
  // Runs over every parameter before any is parsed, so keys that are skipped below are checked as
  // well.
  for (const auto& [key, value] : params) {
    require_no_nul(key, "query string");
    require_no_nul(value, "query string");
  }
  ReadQuery query;
  for (const auto& [key, value] : params) {
    // The API key is the caller's identification, read before the query.
    if (key == "apikey") continue;
    if (std::find(skip_keys.begin(), skip_keys.end(), key) != skip_keys.end()) continue;
    if (key == "select") {
      // A blank select leaves the list empty, the same as leaving the parameter out.
      if (!trim(value).empty()) query.select = parse_select(value);
      continue;
    }
    if (key == "columns" || key == "on_conflict") continue;
    // The last segment names what the key is; those before it, the embedding path.
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Only dots before the first arrow separate path segments, since a JSON key may contain dots
    // itself. "enrollments.data->>a.b" gives path "enrollments" and last segment "data->>a.b",
    // once the arrow part is put back below.
    const std::string head = key.substr(0, key.find("->"));
    while (true) {
      const auto dot = head.find('.', start);
      segments.push_back(head.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    segments.back() += key.substr(head.size());
    std::string last = segments.back();
    segments.pop_back();
    bool negated = false;
    // "enrollments.not.or" negates the group at level "enrollments". Removing "not" here keeps it
    // from being read as part of the embedding path.
    if ((last == "or" || last == "and") && !segments.empty() && segments.back() == "not") {
      negated = true;
      segments.pop_back();
    }
    std::string path;
    for (const auto& s : segments) {
      if (s.empty()) throw parse_error("\"failed to parse query key (" + key + ")\"");
      path += (path.empty() ? "" : ".") + s;
    }
    // Repeated keys add up for conditions and order: "age=gte.18&age=lt.65" stores two conditions.
    // A repeated limit or offset replaces the earlier value.
    LevelOptions& level = query.level(path);
    if (last == "order") {
      auto terms = parse_order(value);
      level.order.insert(level.order.end(), terms.begin(), terms.end());
    } else if (last == "limit") {
      level.limit = parse_count(key, value);
    } else if (last == "offset") {
      level.offset = parse_count(key, value);
    } else if (last == "or" || last == "and") {
      level.conditions.push_back(parse_logic_tree(last == "or", negated, value));
    } else {
      level.conditions.push_back(parse_filter_value(last, value));
    }
  }
  return query;
}

// Tokens must match exactly once trimmed, unknown ones are passed over, and of conflicting choices
// the last wins.
Preferences parse_prefer(const std::string& header) {
  Preferences p;
  for (const auto& raw : split_top_level(header, ',')) {
    const std::string token = trim(raw);
    if (token == "return=representation") p.return_kind = Preferences::Return::representation;
    else if (token == "return=minimal") p.return_kind = Preferences::Return::minimal;
    else if (token == "return=headers-only") p.return_kind = Preferences::Return::headers_only;
    else if (starts_with(token, "count=")) p.count_exact = true;  // planned and estimated are counted exactly
    else if (token == "resolution=merge-duplicates") p.resolution = Preferences::Resolution::merge_duplicates;
    else if (token == "resolution=ignore-duplicates") p.resolution = Preferences::Resolution::ignore_duplicates;
    else if (token == "missing=default") p.missing_default = true;
  }
  return p;
}

// Returns offset and limit, turning inclusive bounds into a count: "0-9" gives 0 and 10, "5-"
// gives 5 with no limit. Text that doesn't parse, or a range that ends before it starts, gives
// neither.
std::pair<std::optional<long long>, std::optional<long long>> parse_range_header(const std::string& header) {
  const std::string h = trim(header);
  const auto dash = h.find('-');
  if (dash == std::string::npos || dash == 0) return {std::nullopt, std::nullopt};
  long long from = 0, to = 0;
  auto r1 = std::from_chars(h.data(), h.data() + dash, from);
  if (r1.ec != std::errc() || r1.ptr != h.data() + dash) return {std::nullopt, std::nullopt};
  if (dash + 1 == h.size()) return {from, std::nullopt};
  auto r2 = std::from_chars(h.data() + dash + 1, h.data() + h.size(), to);
  // Past this check both bounds are non-negative, as a leading dash was refused and to is at least
  // from. The subtraction below therefore can't overflow; only adding one could.
  if (r2.ec != std::errc() || r2.ptr != h.data() + h.size() || to < from) return {std::nullopt, std::nullopt};
  // "0-9223372036854775807" holds one item more than a count can: no limit.
  if (to - from == std::numeric_limits<long long>::max()) return {from, std::nullopt};
  return {from, to - from + 1};
}

}  // namespace gateway::rest
