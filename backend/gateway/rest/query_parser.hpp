#pragma once
// Parses the PostgREST query grammar that supabase-js emits: select lists with
// embeddings, horizontal filters, logic trees, order, limit and offset.
// Throws ApiError (PGRST100) on malformed input.
#include <string>
#include <utility>
#include <vector>

#include "rest/query.hpp"

namespace gateway::rest {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

std::vector<SelectItem> parse_select(const std::string& text);
Condition parse_filter_value(const std::string& column, const std::string& value);
Condition parse_logic_tree(bool any, bool negated, const std::string& text);
std::vector<OrderTerm> parse_order(const std::string& text);
Field parse_field(const std::string& text);

// Keys that are not filters: select, order, limit, offset, columns, on_conflict
// (each possibly prefixed by an embedding path for order/limit/offset/or/and),
// and apikey, which identifies the caller. Any key or value holding a NUL is
// refused.
// `reserved_extra` names keys to skip (RPC arguments on GET).
ReadQuery parse_read_query(const QueryParams& params, const std::vector<std::string>& skip_keys = {});

Preferences parse_prefer(const std::string& header);

// "0-24" → offset 0, limit 25; an open end "10-" gives only the offset.
std::pair<std::optional<long long>, std::optional<long long>> parse_range_header(const std::string& header);

}  // namespace gateway::rest
