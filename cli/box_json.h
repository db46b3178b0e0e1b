// A box's identity, network settings and application information as JSON,
// and the same as text for people.
#pragma once

#include <nlohmann/json.hpp>

#include "protocol/box_table.h"

namespace ostrix::cli {

// {"address", "transport", "type", "typeName", "firmware", "mac", "name"?,
//  "network": {...}, "modules"?, "ports"?}
nlohmann::ordered_json IdentityJson(const BoxRecord& box);
nlohmann::ordered_json NetworkJson(const BoxRecord& box);

// The device name a box reports (types with one), or "".
std::string DeviceName(const BoxRecord& box);

}  // namespace ostrix::cli
