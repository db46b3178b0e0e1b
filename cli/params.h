// What 'set' and 'restore' share: a document checked against the box it is
// written into.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_context.h"
#include "protocol/box_table.h"
#include "protocol/parameters.h"

namespace ostrix::cli {

// Refuses a document made for another application type, then checks the
// settings with the editors' rules (repairs applied, warnings said).  0, or
// kExitRefused with every refusal said on stderr ("<where> <group>: text").
int CheckDocumentAgainstBox(Context& context, const nlohmann::ordered_json& document,
                            const BoxRecord& box, BoxSettings& settings, const std::string& where);

}  // namespace ostrix::cli
