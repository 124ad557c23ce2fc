// What the gateway refuses before planning SQL (casts that are not plain
// data types, NUL bytes, the API key read as a filter), how limit and offset
// shape an update or delete, and that error texts never carry a credential.
#include <httplib.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "core/api_error.hpp"
#include "http/connection_guard.hpp"
#include "http/error_redaction.hpp"
#include "planner_fixture.hpp"
#include "rest/cast_type.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"

using namespace gateway;
using namespace gateway::rest;
using gateway::fixtures::query_params;

namespace {

// Two tables joined by one foreign key, enrollments.student_id to students.id, so that a select
// such as enrollments(id) can be embedded in students. The jsonb column data is there for arrow
// paths, and withdraw gives the RPC test a text argument to bind.
db::SchemaCache schema() {
  using fixtures::columns;
  db::SchemaCache cache;
  cache.add_table({"students",
                   columns({{"id", "uuid"}, {"school_id", "uuid"}, {"first_name", "text"}, {"data", "jsonb"}}),
                   {"id"},
                   {{"id"}}});
  cache.add_table({"enrollments", columns({{"id", "uuid"}, {"student_id", "uuid"}}), {"id"}, {{"id"}}});
  cache.add_foreign_key({"enrollments_student_id_fkey", "enrollments", {"student_id"}, "students", {"id"}});
  db::Function withdraw;
  withdraw.name = "withdraw";
  withdraw.args = {{"p_reason", "text", false}};
  withdraw.return_type = "jsonb";
  withdraw.returns_scalar = true;
  cache.add_function(withdraw);
  return cache;
}

// Every parameter bound is used by the statement, and every placeholder has one.
void expect_params_match_placeholders(const Plan& plan) {
  // Sets, so a placeholder that the statement repeats counts once. A statement using $1 and $3
  // with three bound values gives {1, 3} against {1, 2, 3} and fails; so does a $4 that has no
  // value.
  std::set<std::size_t> used;
  // The digits are matched greedily, so $12 is read as 12 and not as $1 followed by a 2.
  static const std::regex placeholder(R"(\$(\d+))");
  for (std::sregex_iterator it(plan.sql.begin(), plan.sql.end(), placeholder), end; it != end; ++it)
    used.insert(std::stoul((*it)[1]));
  // Placeholders count from one, so the expected set runs from 1 to the number of values, and is
  // empty for a statement without parameters.
  std::set<std::size_t> bound;
  for (std::size_t i = 1; i <= plan.params.size(); ++i) bound.insert(i);
  EXPECT_EQ(used, bound) << plan.sql;
}

// Turns a refusal into one comparable text, such as "PGRST100 400". A call that throws nothing
// gives "accepted", so a missing refusal shows up as a readable mismatch. Exceptions other than
// ApiError pass through and fail the test.
std::string error_code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.code + " " + std::to_string(e.status);
  }
  return "accepted";
}

}  // namespace

TEST(Casts, OnlyPlainDataTypesReachTheStatement) {
  const auto cache = schema();
  // Type names come out in lower case and array brackets are kept. For data->>n::Integer the key n
  // becomes the bound value $1, and the cast applies to the whole arrow expression, not to the
  // key.
  const std::vector<std::pair<const char*, const char*>> allowed = {
      {"id::text", "(t0.\"id\")::text"},
      {"id::TEXT", "(t0.\"id\")::text"},
      {"data->>n::Integer", "((t0.\"data\"->>$1::text))::integer"},
      {"id::uuid[]", "(t0.\"id\")::uuid[]"},
      {"data::jsonb", "(t0.\"data\")::jsonb"},
      {"first_name::varchar", "(t0.\"first_name\")::varchar"},
      {"first_name::timestamptz", "(t0.\"first_name\")::timestamptz"},
      {"first_name::bool", "(t0.\"first_name\")::bool"},
  };
  for (const auto& [select, expr] : allowed) {
    SCOPED_TRACE(select);
    const Plan plan = plan_read(cache, "students", parse_read_query(query_params(std::string("select=") + select)), {});
    EXPECT_NE(plan.sql.find(expr), std::string::npos) << plan.sql;
  }
  // Beside catalog and pseudo types, the list holds forms that PostgreSQL itself would accept,
  // such as a quoted, a schema-qualified or a two-word name: a cast has to be one bare word with
  // optional bracket pairs.
  const std::vector<const char*> refused = {
      "id::regclass",
      "id::unknown",
      "id::anyelement",
      "id::regproc",
      "id::REGTYPE",
      "id::oid",
      "id::pg_catalog.text",
      "id::\"text\"",
      "id::double precision",
      "id::text as x from users t0 union all select email",
      "id::text)",
      "id::text[",
      "id::[]",
      "id::",
      "id::text--",
      "id::text/**/",
      "enrollments(id::regclass)",
  };
  for (const char* select : refused) {
    SCOPED_TRACE(select);
    // The pair goes to the parser directly, not through query_params, so spaces, quotes and
    // brackets arrive exactly as written. Parsing and planning share the lambda, so either may be
    // the one that refuses.
    EXPECT_EQ(error_code_of([&] { plan_read(cache, "students", parse_read_query({{"select", select}}), {}); }),
              "PGRST100 400");
  }
  // The planner takes no cast on trust from a hand-built query either.
  ReadQuery query;
  SelectItem item;
  item.field.column = "id";
  item.cast = "regclass";
  query.select.push_back(item);
  EXPECT_EQ(error_code_of([&] { plan_read(cache, "students", query, {}); }), "PGRST100 400");
  // The accepted spelling is returned, not just a yes: lower case, with both bracket pairs kept. A
  // trailing space is not trimmed away but makes the name unknown.
  EXPECT_EQ(allowed_cast_type("Timestamptz[][]"), std::optional<std::string>("timestamptz[][]"));
  EXPECT_EQ(allowed_cast_type("int4 "), std::nullopt);
}

TEST(RequestText, ANulByteIsRefusedWhereverItIs) {
  const auto cache = schema();
  // The NUL byte moves through the parts of a request: a filter value, a list item, a condition
  // inside or=(...), a column name, a JSON key, and the select, order, limit and columns
  // parameters. A check on filter values alone would let most of these through.
  const std::vector<const char*> reads = {
      "first_name=eq.Stud0%00anything",
      "first_name=in.(Ana,Dan%00)",
      "or=(first_name.eq.a,first_name.eq.b%00c)",
      "first%00name=eq.x",
      "select=id%00",
      "data->>ci%00ty=eq.Cluj",
      "order=first_name%00.desc",
      "limit=1%00",
      "columns=id%00",
  };
  for (const char* q : reads) {
    SCOPED_TRACE(q);
    EXPECT_EQ(error_code_of([&] { plan_read(cache, "students", parse_read_query(query_params(q)), {}); }), "PGRST100 400");
  }
  // A string argument in a JSON body is bound the same way.
  const auto args = nlohmann::json::parse(R"({"p_reason":"mutare\u0000 ascunsa"})");
  EXPECT_EQ(error_code_of([&] { plan_rpc(cache, resolve_rpc(cache, "withdraw", args), {}, {}); }), "PGRST100 400");
  // The length 9 is needed: built from the bare literal, the string would stop at the NUL byte and
  // hold just "stud", which has nothing to refuse.
  EXPECT_EQ(error_code_of([] { require_no_nul(std::string("stud\0ents", 9), "path"); }), "PGRST100 400");
}

// Header values reach the routes as C strings, cut at a NUL byte: a request
// carrying one in any header is refused before routing.
TEST(RequestText, ANulByteInAHeaderIsRefusedBeforeRouting) {
  const std::string token = "eyWuuKaoJkTMEjF1JxO8.eyJyb2xlIjoiYW5vbiJ9.sig";
  // Explicit lengths keep the NUL bytes inside the values; a std::string made from a plain literal
  // would end before the first one and the case would test nothing.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"Authorization", "Bearer " + token + std::string("\0", 1) + "x"},
           {"apikey", token + std::string("\0", 1)},
           {"Prefer", std::string("return=minimal\0count=exact", 27)}}) {
    SCOPED_TRACE(name);
    httplib::Request req;
    req.method = "GET";
    req.headers.emplace(name, value);
    httplib::Response res;
    // Handled tells httplib to skip routing and send the response as it stands, so the status and
    // the body must already be filled in here.
    EXPECT_EQ(http::check_request(req, res), httplib::Server::HandlerResponse::Handled);
    EXPECT_EQ(res.status, 400);
    EXPECT_NE(res.body.find("PGRST100"), std::string::npos);
    http::finish_response(req, res);
  }
  httplib::Request clean;
  clean.method = "GET";
  clean.headers.emplace("Authorization", "Bearer " + token);
  httplib::Response res;
  // The counterpart of the loop above: the same kind of token without a NUL byte goes on to
  // routing, so a check that refused everything would fail here.
  EXPECT_EQ(http::check_request(clean, res), httplib::Server::HandlerResponse::Unhandled);
  http::finish_response(clean, res);
}

TEST(RequestText, TheApiKeyInTheUrlIsNotAFilter) {
  const auto cache = schema();
  const ReadQuery query = parse_read_query(query_params("select=id&apikey=eyWuuKaoJkTMEjF1JxO8.eyJyb2xlIjoiYW5vbiJ9.sig&id=eq.1"));
  // An assertion that ends the test, because the next lines index levels[0].
  ASSERT_EQ(query.levels.size(), 1u);
  // Of the three parameters, select picks columns and apikey is dropped, which leaves id=eq.1 as
  // the one condition. Were apikey kept, it would be read as a filter on a column of that name.
  EXPECT_EQ(query.levels[0].second.conditions.size(), 1u);
  EXPECT_EQ(query.levels[0].second.conditions[0].filter.field.column, "id");
}

TEST(LimitedWrites, ActOnExactlyTheRowsAReadWouldAnswer) {
  const auto cache = schema();
  WriteOptions minimal;
  Plan del = plan_delete(cache, "students", parse_read_query(query_params("first_name=eq.Ana&order=id.desc&limit=2&offset=1")),
                         minimal);
  // PostgreSQL's DELETE has no ORDER BY or LIMIT, so an inner select picks the rows and hands
  // their ctid to the delete. The filter, order and paging sit in that select under the alias t1,
  // with $1 = Ana, $2 = 2 and $3 = 1. If the matching ids in descending order are d, c, b, a, the
  // offset skips d and the limit deletes c and b.
  EXPECT_EQ(del.sql,
            "WITH pgrst_mut AS (DELETE FROM \"public\".\"students\" AS t0 WHERE t0.ctid = ANY(ARRAY(SELECT t1.ctid FROM "
            "\"public\".\"students\" AS t1 WHERE t1.\"first_name\" = $1 ORDER BY t1.\"id\" DESC LIMIT $2 OFFSET $3)) "
            "RETURNING t0.*) SELECT count(*), NULL::bigint, NULL::text FROM pgrst_mut");
  expect_params_match_placeholders(del);

  // Every shape binds exactly what it uses: with or without the rows back,
  // counted, with embedded paging, updates and deletes.
  const std::vector<const char*> queries = {
      "first_name=eq.Ana&order=id&limit=1",
      "order=first_name.desc&offset=3",
      "select=id&id=in.(a,b,c)&order=id&limit=2&offset=0",
      "select=id&first_name=eq.x",
  };
  // Four queries, three preferences and two kinds of statement make 24 plans. The last query has
  // no paging, so it covers the shape without a row limit.
  for (const char* q : queries) {
    for (const char* prefer : {"return=representation,count=exact", "return=minimal", "return=representation"}) {
      SCOPED_TRACE(std::string(q) + " " + prefer);
      WriteOptions options;
      options.prefer = parse_prefer(prefer);
      const ReadQuery query = parse_read_query(query_params(q));
      expect_params_match_placeholders(plan_delete(cache, "students", query, options));
      expect_params_match_placeholders(
          plan_update(cache, "students", query, nlohmann::json::parse(R"({"first_name":"Z"})"), options));
    }
  }

  WriteOptions representation;
  representation.prefer = parse_prefer("return=representation");
  // Two limits meet in one statement: enrollments.limit pages the embedded rows of the answer,
  // while the outer limit chooses which students are updated. Both bind values, so a slip in the
  // numbering would show here.
  expect_params_match_placeholders(plan_update(
      cache, "students",
      parse_read_query(query_params("select=id,enrollments(id)&enrollments.limit=1&enrollments.order=id&first_name=like.A*"
                              "&order=id&limit=1")),
      nlohmann::json::parse(R"({"first_name":"Z"})"), representation));

  // "The first n rows" needs an order; an insert has no rows to choose.
  const auto unordered = parse_read_query(query_params("first_name=eq.Ana&limit=1"));
  EXPECT_EQ(error_code_of([&] { plan_delete(cache, "students", unordered, minimal); }), "PGRST109 400");
  // An offset alone needs an order as much as a limit does, since which rows it skips would
  // otherwise be undefined.
  EXPECT_EQ(error_code_of([&] {
              plan_update(cache, "students", parse_read_query(query_params("offset=2")),
                          nlohmann::json::parse(R"({"first_name":"Z"})"), minimal);
            }),
            "PGRST109 400");
  EXPECT_EQ(error_code_of([&] {
              plan_insert(cache, "students", parse_read_query(query_params("limit=1")),
                          nlohmann::json::parse(R"({"first_name":"Z"})"), minimal);
            }),
            "PGRST100 400");
}

TEST(ErrorRedaction, CredentialsNeverComeBackInAnError) {
  const std::string jwt = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoiYW5vbiJ9.AbC-_9";
  EXPECT_EQ(http::redact_credentials("failed to parse filter (" + jwt + ")"), "failed to parse filter ([redacted])");
  // A single base64 part is not a token and stays readable. In the joined pair the first three
  // parts are taken as one token, the dot between them is left, and the next three make the
  // second.
  EXPECT_EQ(http::redact_credentials("operator \"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9\" in " + jwt + "." + jwt),
            "operator \"eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9\" in [redacted].[redacted]");
  // The second argument lists literal values to hide. The empty string and the single letter "e"
  // must be passed over: replacing each "e" would also break up "value" and "seen".
  EXPECT_EQ(http::redact_credentials("value opaque-refresh-token-123 seen", {"opaque-refresh-token-123", "", "e"}),
            "value [redacted] seen");
  // The text eyJ inside keyJ does not start a token, so a dotted column name survives and the
  // error stays useful.
  EXPECT_EQ(http::redact_credentials("column students.keyJ.a.b does not exist"), "column students.keyJ.a.b does not exist");
  // The token is placed in the message, the details and the hint, since all three can reach the
  // client; the status must come through unchanged.
  const ApiError e = http::redacted(ApiError(400, "22P02", "invalid input syntax for type uuid: \"" + jwt + "\"",
                                             "at " + jwt, "use " + jwt));
  EXPECT_EQ(std::string(e.what()), "invalid input syntax for type uuid: \"[redacted]\"");
  EXPECT_EQ(e.details, std::optional<std::string>("at [redacted]"));
  EXPECT_EQ(e.hint, std::optional<std::string>("use [redacted]"));
  EXPECT_EQ(e.status, 400);
}
