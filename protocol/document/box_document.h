// A box's identity, network settings and application information as JSON,
// and the same as text for people.
#pragma once

#include <nlohmann/json.hpp>

#include "protocol/model/app_types.h"
#include "protocol/model/identity_codec.h"
#include "protocol/model/names.h"
#include "protocol/wire/codes.h"

namespace ostrix {

// {"address", "transport", "type", "typeName", "firmware", "mac", "name"?,
//  "network": {...}, "modules"?, "ports"?}
nlohmann::ordered_json IdentityJson(const BoxRecord& box);
nlohmann::ordered_json NetworkJson(const BoxRecord& box);

// Identity plus what the application-information exchange gave: CPU label,
// the extra byte, the I/O modules of a rack, a master block.
nlohmann::ordered_json InfoJson(const BoxRecord& box);

// The device name a box reports (types with one), or "".
std::string DeviceName(const BoxRecord& box);

}  // namespace ostrix
