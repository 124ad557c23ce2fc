#pragma once
// The types a `select` item may be cast to: ordinary data types and their
// arrays. A cast names a type in the statement, so only these exact names
// reach SQL; pseudo-types and catalogue lookups (regclass, anyelement, ...)
// are refused.
#include <optional>
#include <string>

namespace gateway::rest {

// The cast as written after "::" (any letter case, optional "[]" suffixes) to
// its canonical lower-case spelling, or nothing when it is not allowed.
std::optional<std::string> allowed_cast_type(const std::string& text);

}  // namespace gateway::rest
