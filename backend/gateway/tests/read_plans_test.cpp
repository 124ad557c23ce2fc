// Reuse of read plans: a plan is only ever answered for exactly the request
// and the schema snapshot it was made for.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "planner_fixture.hpp"
#include "rest/read_plans.hpp"

using namespace gateway;
using namespace gateway::rest;

namespace {

std::shared_ptr<const ReadPlan> plan_with_sql(const std::string& sql) {
  auto p = std::make_shared<ReadPlan>();
  p->plan.sql = sql;
  return p;
}

ReadOptions with_offset(long long n) {
  ReadOptions o;
  o.range_offset = n;
  return o;
}

ReadOptions with_limit(long long n) {
  ReadOptions o;
  o.range_limit = n;
  return o;
}

struct Request {
  std::string table;
  QueryParams params;
  ReadOptions options;
};

}  // namespace

// Requests that differ in any input of their plan, including ones whose
// parts would read the same if simply joined together.
TEST(ReadPlans, DifferentRequestsNeverShareAKey) {
  ReadOptions counted;
  counted.count = true;
  ReadOptions single;
  single.single = true;
  const std::vector<Request> requests = {
      {"students", {{"select", "id"}}, {}},
      {"student", {{"sselect", "id"}}, {}},
      {"students", {{"select", "id"}}, counted},
      {"students", {{"select", "id"}}, single},
      {"students", {{"select", "id"}}, with_offset(5)},
      {"students", {{"select", "id"}}, with_limit(5)},
      {"students", {{"select", "id"}, {"limit", "5"}}, {}},
      {"students", {{"limit", "5"}, {"select", "id"}}, {}},
      {"students", {{"a", "bc"}}, {}},
      {"students", {{"ab", "c"}}, {}},
      {"students", {{"a", "b"}, {"c", ""}}, {}},
      {"students", {{"a", std::string("b\0c", 3)}}, {}},
      {"students", {{"first_name", "eq.Ana"}}, {}},
      {"students", {{"first_name", "eq.Ana "}}, {}},
  };
  std::set<std::string> keys;
  for (const auto& r : requests) keys.insert(ReadPlans::key(r.table, r.params, r.options));
  EXPECT_EQ(keys.size(), requests.size());
  const auto& again = requests.front();
  EXPECT_EQ(keys.count(ReadPlans::key(again.table, again.params, again.options)), 1u);
}

TEST(ReadPlans, APlanIsAnsweredOnlyForTheSnapshotItWasMadeOn) {
  auto first = std::make_shared<const db::SchemaCache>(fixtures::planner_schema());
  auto second = std::make_shared<const db::SchemaCache>(fixtures::planner_schema());
  ReadPlans plans;
  const std::string key = ReadPlans::key("students", {{"select", "id"}}, {});

  EXPECT_EQ(plans.find(first, key), nullptr);
  plans.keep(first, key, plan_with_sql("first"));
  ASSERT_NE(plans.find(first, key), nullptr);
  EXPECT_EQ(plans.find(first, key)->plan.sql, "first");
  EXPECT_EQ(plans.find(first, ReadPlans::key("students", {{"select", "name"}}, {})), nullptr);

  // A new snapshot (a reloaded schema) never gets a plan made on the old one.
  EXPECT_EQ(plans.find(second, key), nullptr);
  plans.keep(second, key, plan_with_sql("second"));
  EXPECT_EQ(plans.find(second, key)->plan.sql, "second");
  EXPECT_EQ(plans.find(first, key), nullptr);
}

TEST(ReadPlans, StaysWithinItsCapacity) {
  auto schema = std::make_shared<const db::SchemaCache>(fixtures::planner_schema());
  ReadPlans plans(3);
  for (int i = 0; i < 10; ++i) {
    const std::string key = ReadPlans::key("students", {{"id", "eq." + std::to_string(i)}}, {});
    plans.keep(schema, key, plan_with_sql(std::to_string(i)));
    // The plan just kept is answered; the oldest ones may be forgotten.
    ASSERT_NE(plans.find(schema, key), nullptr);
    EXPECT_EQ(plans.find(schema, key)->plan.sql, std::to_string(i));
  }
  int kept = 0;
  for (int i = 0; i < 10; ++i)
    kept += plans.find(schema, ReadPlans::key("students", {{"id", "eq." + std::to_string(i)}}, {})) != nullptr;
  EXPECT_LE(kept, 3);
}
