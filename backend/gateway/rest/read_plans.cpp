/*
 * Builds an exact text key for a read request and stores finished plans under it in one
 * mutex-guarded map that belongs to a single schema snapshot. A request builds its key, tries
 * find, and on null does the planning itself and passes the result to keep. Only keep moves the
 * map to another snapshot.
 */
#include "rest/read_plans.hpp"

#include <optional>

namespace gateway::rest {

namespace {
void add(std::string& out, const std::string& part) {
  out += std::to_string(part.size());
  out += ':';
  out += part;
}

// An absent number gives "-;" and zero gives "0;", so no range and a range from 0 get different
// keys.
void add(std::string& out, const std::optional<long long>& n) { out += n ? std::to_string(*n) + ';' : std::string("-;"); }
}  // namespace

std::string ReadPlans::key(const std::string& table, const QueryParams& params, const ReadOptions& options) {
  std::string out;
  add(out, table);
  out += std::to_string(params.size()) + '|';
  for (const auto& [k, v] : params) {
    add(out, k);
    add(out, v);
  }
  out += options.count ? 'c' : '-';
  out += options.single ? 's' : '-';
  add(out, options.range_offset);
  add(out, options.range_limit);
  return out;
}

std::shared_ptr<const ReadPlan> ReadPlans::find(const std::shared_ptr<const db::SchemaCache>& schema,
                                                const std::string& key) {
  std::lock_guard lock(mutex_);
  if (schema != schema_) return nullptr;
  const auto it = plans_.find(key);
  return it == plans_.end() ? nullptr : it->second;
}

void ReadPlans::keep(const std::shared_ptr<const db::SchemaCache>& schema, const std::string& key,
                     std::shared_ptr<const ReadPlan> plan) {
  std::lock_guard lock(mutex_);
  if (schema != schema_) {
    // Plans of another snapshot are never answered again (find compares the
    // snapshot), so they go.
    plans_.clear();
    schema_ = schema;
  }
  // Forgetting is always safe (the next request plans again).
  if (plans_.size() >= capacity_) plans_.clear();
  // Two requests can miss on one key and both plan it; the later plan replaces the earlier, which
  // lives on while its request holds it.
  plans_.insert_or_assign(key, std::move(plan));
}

}  // namespace gateway::rest
