// One JSON type for the whole native side. Insertion order is kept because the
// order in which an object's keys arrive decides which fault a reader reports.
#pragma once

#include <nlohmann/json.hpp>

namespace sarvelin {
using Json = nlohmann::ordered_json;
}
