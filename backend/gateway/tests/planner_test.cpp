// Query strings as supabase-js sends them, to the SQL and parameters the
// gateway plans; and malformed requests to their error codes.
#include <gtest/gtest.h>

#include "core/api_error.hpp"
#include "planner_fixture.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"

using namespace gateway;
using namespace gateway::rest;
using gateway::fixtures::planner_schema;
using gateway::fixtures::query_params;

namespace {

std::vector<std::string> texts(const std::vector<db::Param>& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p ? *p : "NULL");
  return out;
}

struct ReadCase {
  const char* query;
  ReadOptions options;
  const char* sql;
  std::vector<std::string> params;
};

}  // namespace

TEST(Planner, ReadsPlanToTheExpectedSqlAndParameters) {
  const auto cache = planner_schema();
  const std::vector<ReadCase> cases = {
      {"select=id,name:first_name&first_name=eq.Ana", {},
       "SELECT count(*), NULL::bigint, coalesce(json_agg(pgrst_rows), '[]')::text FROM (SELECT t0.\"id\" AS \"id\", "
       "t0.\"first_name\" AS \"name\" FROM \"public\".\"students\" AS t0 WHERE t0.\"first_name\" = $1) AS pgrst_rows",
       {"Ana"}},
      {"select=*&deleted_at=is.null&first_name=in.(Ana,\"B,c\")&order=first_name.desc.nullslast&limit=10&offset=20",
       {true, false, std::nullopt, std::nullopt},
       "SELECT count(*), (SELECT count(*) FROM \"public\".\"students\" AS t0 WHERE t0.\"deleted_at\" IS NULL AND "
       "t0.\"first_name\" = ANY($1)), coalesce(json_agg(pgrst_rows), '[]')::text FROM (SELECT t0.* FROM "
       "\"public\".\"students\" AS t0 WHERE t0.\"deleted_at\" IS NULL AND t0.\"first_name\" = ANY($1) ORDER BY "
       "t0.\"first_name\" DESC NULLS LAST LIMIT $2 OFFSET $3) AS pgrst_rows",
       {"{\"Ana\",\"B,c\"}", "10", "20"}},
      {"select=id&or=(first_name.ilike.*an*,and(first_name.gte.B,first_name.not.is.null))", {false, true, {}, {}},
       "SELECT count(*), NULL::bigint, coalesce((json_agg(pgrst_rows) -> 0)::text, 'null') FROM (SELECT t0.\"id\" AS "
       "\"id\" FROM \"public\".\"students\" AS t0 WHERE (t0.\"first_name\"::text ILIKE $1 OR (t0.\"first_name\" >= $2 "
       "AND NOT (t0.\"first_name\" IS NULL)))) AS pgrst_rows",
       {"%an%", "B"}},
      {"select=first_name,school:schools(name),enrollments!inner(id)&enrollments.deleted_at=is.null", {},
       "SELECT count(*), NULL::bigint, coalesce(json_agg(pgrst_rows), '[]')::text FROM (SELECT t0.\"first_name\" AS "
       "\"first_name\", (SELECT row_to_json(pgrst_e) FROM (SELECT t1.\"name\" AS \"name\" FROM \"public\".\"schools\" "
       "AS t1 WHERE t1.\"id\" = t0.\"school_id\") AS pgrst_e) AS \"school\", coalesce((SELECT json_agg(pgrst_e) FROM "
       "(SELECT t2.\"id\" AS \"id\" FROM \"public\".\"enrollments\" AS t2 WHERE t2.\"student_id\" = t0.\"id\" AND "
       "t2.\"deleted_at\" IS NULL) AS pgrst_e), '[]') AS \"enrollments\" FROM \"public\".\"students\" AS t0 WHERE "
       "EXISTS (SELECT 1 FROM \"public\".\"enrollments\" AS t3 WHERE t3.\"student_id\" = t0.\"id\" AND t3.\"deleted_at\" "
       "IS NULL)) AS pgrst_rows",
       {}},
      {"select=id,teacher:instructors!students_professor_id_fkey(first_name)&data->>city=eq.Cluj", {{}, {}, 5, 5},
       "SELECT count(*), NULL::bigint, coalesce(json_agg(pgrst_rows), '[]')::text FROM (SELECT t0.\"id\" AS \"id\", "
       "(SELECT row_to_json(pgrst_e) FROM (SELECT t1.\"first_name\" AS \"first_name\" FROM \"public\".\"instructors\" AS "
       "t1 WHERE t1.\"id\" = t0.\"professor_id\") AS pgrst_e) AS \"teacher\" FROM \"public\".\"students\" AS t0 WHERE "
       "(t0.\"data\"->>$1::text) = $2 LIMIT $3 OFFSET $4) AS pgrst_rows",
       {"city", "Cluj", "5", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Plan plan = plan_read(cache, "students", parse_read_query(query_params(c.query)), c.options);
    EXPECT_EQ(plan.sql, c.sql);
    EXPECT_EQ(texts(plan.params), c.params);
  }
}

TEST(Planner, WritesBindThePayloadAsOneParameter) {
  const auto cache = planner_schema();
  WriteOptions options;
  options.prefer = parse_prefer("return=representation,count=exact");
  Plan insert = plan_insert(cache, "schools", parse_read_query(query_params("select=id&columns=name")),
                            nlohmann::json::parse(R"([{"name":"A"},{"name":"B'); DROP TABLE x; --"}])"), options);
  EXPECT_EQ(insert.sql,
            "WITH pgrst_mut AS (INSERT INTO \"public\".\"schools\" AS pgrst_t (\"name\") SELECT \"name\" FROM "
            "json_populate_recordset(NULL::\"public\".\"schools\", $1::json) RETURNING pgrst_t.*) SELECT count(*), "
            "count(*), coalesce(json_agg(pgrst_rows), '[]')::text FROM (SELECT t0.\"id\" AS \"id\" FROM pgrst_mut AS t0) "
            "AS pgrst_rows");
  ASSERT_EQ(insert.params.size(), 1u);

  options.prefer = parse_prefer("return=minimal");
  Plan update = plan_update(cache, "students", parse_read_query(query_params("id=eq.7")),
                            nlohmann::json::parse(R"({"first_name":"Z"})"), options);
  EXPECT_EQ(update.sql,
            "WITH pgrst_mut AS (UPDATE \"public\".\"students\" AS t0 SET \"first_name\" = pgrst_body.\"first_name\" FROM "
            "(SELECT * FROM json_populate_record(NULL::\"public\".\"students\", $2::json)) AS pgrst_body WHERE "
            "t0.\"id\" = $1 RETURNING t0.*) SELECT count(*), NULL::bigint, NULL::text FROM pgrst_mut");
  EXPECT_EQ(texts(update.params), (std::vector<std::string>{"7", R"({"first_name":"Z"})"}));

  options.prefer = parse_prefer("resolution=merge-duplicates");
  Plan upsert = plan_insert(cache, "schools", {}, nlohmann::json::parse(R"({"id":"x","name":"A"})"), options);
  EXPECT_NE(upsert.sql.find("ON CONFLICT (\"id\") DO UPDATE SET \"id\" = EXCLUDED.\"id\", \"name\" = EXCLUDED.\"name\""),
            std::string::npos);
}

TEST(Planner, RpcBindsNamedArgumentsWithTheirDeclaredTypes) {
  const auto cache = planner_schema();
  const auto args = nlohmann::json::parse(R"({"n":3})");
  const RpcCall call = resolve_rpc(cache, "numbers", args);
  const Plan plan = plan_rpc(cache, call, parse_read_query(query_params("limit=2")), {});
  EXPECT_EQ(plan.sql,
            "SELECT count(*), NULL::bigint, coalesce(json_agg(pgrst_rows.pgrst_value), '[]')::text FROM (SELECT t0 AS "
            "pgrst_value FROM \"public\".\"numbers\"(\"n\" := $1::integer) AS t0 LIMIT $2) AS pgrst_rows");
  EXPECT_EQ(texts(plan.params), (std::vector<std::string>{"3", "2"}));
}

TEST(Planner, MalformedRequestsAnswerTheirErrorCodes) {
  const auto cache = planner_schema();
  struct Case {
    const char* table;
    const char* query;
    const char* code;
    int status;
  };
  const std::vector<Case> cases = {
      {"students", "select=id,(", "PGRST100", 400},
      {"students", "select=first_name;drop table x", "PGRST100", 400},
      {"students", "select=id::text;select 1", "PGRST100", 400},
      {"students", "select=\"first_name\"", "PGRST100", 400},
      {"students", "order=first_name.sideways", "PGRST100", 400},
      {"students", "order=first_name;delete", "PGRST100", 400},
      {"students", "first_name=foo.x", "PGRST100", 400},
      {"students", "first_name=eq", "PGRST100", 400},
      {"students", "first_name=is.maybe", "PGRST100", 400},
      {"students", "first_name=in.Ana,Dan", "PGRST100", 400},
      {"students", "or=(first_name.eq.a", "PGRST100", 400},
      {"students", "or=first_name.eq.a", "PGRST100", 400},
      {"students", "or=(first_name.eq.x),id.not.is.null,(id.eq.y)", "PGRST100", 400},
      {"students", "limit=-1", "PGRST100", 400},
      {"students", "offset=ten", "PGRST100", 400},
      {"students", "select=nope", "42703", 400},
      {"students", "nope=eq.1", "42703", 400},
      {"students", "order=nope", "42703", 400},
      {"students", "select=*,nothing(*)", "PGRST200", 400},
      {"students", "select=*,instructors(*)", "PGRST201", 300},
      {"students", "ghost.first_name=eq.x", "PGRST108", 400},
      {"nothing", "select=*", "PGRST205", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    try {
      plan_read(cache, c.table, parse_read_query(query_params(c.query)), {});
      ADD_FAILURE() << "accepted";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.code, c.code) << e.what();
      EXPECT_EQ(e.status, c.status);
    }
  }
  EXPECT_THROW(resolve_rpc(cache, "numbers", nlohmann::json::parse(R"({"n":1,"extra":2})")), ApiError);
  EXPECT_THROW(resolve_rpc(cache, "numbers", nlohmann::json::object()), ApiError);
  EXPECT_THROW(plan_update(cache, "students", {}, nlohmann::json::parse(R"({"nope":1})"), {}), ApiError);
  EXPECT_THROW(plan_insert(cache, "students", {}, nlohmann::json::parse("42"), {}), ApiError);
}

TEST(Planner, RangeHeaderAndPreferences) {
  EXPECT_EQ(parse_range_header("0-24"), std::make_pair(std::optional<long long>(0), std::optional<long long>(25)));
  EXPECT_EQ(parse_range_header("10-"), std::make_pair(std::optional<long long>(10), std::optional<long long>()));
  EXPECT_EQ(parse_range_header("9-1").first, std::nullopt);
  // The widest range counts one item more than a long long holds: no limit.
  EXPECT_EQ(parse_range_header("0-9223372036854775807"),
            std::make_pair(std::optional<long long>(0), std::optional<long long>()));
  EXPECT_EQ(parse_range_header("1-9223372036854775807"),
            std::make_pair(std::optional<long long>(1), std::optional<long long>(9223372036854775807LL)));
  const auto p = parse_prefer("return=representation, count=exact");
  EXPECT_EQ(p.return_kind, Preferences::Return::representation);
  EXPECT_TRUE(p.count_exact);
}
