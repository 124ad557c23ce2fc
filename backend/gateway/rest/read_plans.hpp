#pragma once
// Read plans kept by the request that produced them. A list screen asks for
// the same query string again and again; parsing and planning it takes about
// as long as receiving the request. A plan depends only on the schema
// snapshot, the table, the query string and the read options (never on the
// caller: the row rules run in the database as the caller), so it is reused
// for exactly those, and a new schema snapshot starts afresh.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "db/schema_cache.hpp"
#include "rest/planner.hpp"
#include "rest/query.hpp"
#include "rest/query_parser.hpp"

namespace gateway::rest {

struct ReadPlan {
  ReadQuery query;
  Plan plan;
};

class ReadPlans {
 public:
  explicit ReadPlans(std::size_t capacity = 512) : capacity_(capacity) {}

  // The key of a read: every input of its plan, each length-prefixed so that
  // no two different requests share a key.
  static std::string key(const std::string& table, const QueryParams& params, const ReadOptions& options);

  // The plan made earlier for `key` on this schema snapshot, else null.
  std::shared_ptr<const ReadPlan> find(const std::shared_ptr<const db::SchemaCache>& schema, const std::string& key);
  // Keeps a plan made on `schema` (dropped when a newer snapshot is in use).
  void keep(const std::shared_ptr<const db::SchemaCache>& schema, const std::string& key,
            std::shared_ptr<const ReadPlan> plan);

 private:
  std::size_t capacity_;
  std::mutex mutex_;
  // Held, not only compared: a snapshot's address is never reused while its plans are kept.
  std::shared_ptr<const db::SchemaCache> schema_;
  std::unordered_map<std::string, std::shared_ptr<const ReadPlan>> plans_;
};

}  // namespace gateway::rest
