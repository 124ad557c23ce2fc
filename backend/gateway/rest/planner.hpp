#pragma once
// Turns a parsed request and the schema cache into one SQL statement with
// bound parameters. Every statement answers one row: the number of rows in
// the answer, the exact total when asked for (else NULL), and the JSON body
// (NULL when no representation was asked for).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "db/schema_cache.hpp"
#include "rest/query.hpp"

namespace gateway::rest {

struct Plan {
  std::string sql;
  std::vector<db::Param> params;
};

struct ReadOptions {
  bool count = false;
  bool single = false;  // the body is the first row, not an array
  std::optional<long long> range_offset, range_limit;
};

struct WriteOptions {
  Preferences prefer;
  std::optional<std::string> columns;      // ?columns=a,b
  std::optional<std::string> on_conflict;  // ?on_conflict=a,b
  bool single = false;
};

std::string quote_ident(const std::string& name);

Plan plan_read(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query, const ReadOptions& options);
Plan plan_insert(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query,
                 const nlohmann::json& payload, const WriteOptions& options);
Plan plan_update(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query,
                 const nlohmann::json& payload, const WriteOptions& options);
Plan plan_delete(const db::SchemaCache& cache, const std::string& table, const ReadQuery& query,
                 const WriteOptions& options);

struct RpcCall {
  const db::Function* function = nullptr;
  nlohmann::json args;  // object of named arguments
};

// Chooses the overload whose argument names fit; throws PGRST202 when none does.
RpcCall resolve_rpc(const db::SchemaCache& cache, const std::string& name, const nlohmann::json& args);
Plan plan_rpc(const db::SchemaCache& cache, const RpcCall& call, const ReadQuery& query, const ReadOptions& options);

}  // namespace gateway::rest
