// What 'set' and 'restore' share: a document checked against the box it is
// written into.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/cli_context.h"
#include "protocol/commands/box_table.h"
#include "protocol/model/parameters.h"
#include "protocol/wire/results.h"

namespace ostrix::cli {

// Refuses a document made for another application type, then checks the
// settings with the editors' rules (repairs applied, warnings said).  0, or
// kExitRefused with every refusal said on stderr ("<where> <group>: text").
int CheckDocumentAgainstBox(Context& context, const nlohmann::ordered_json& document,
                            const BoxRecord& box, BoxSettings& settings, const std::string& where);

// The exit code of a failed settings write: 2 when a read before it failed
// (the firmware check, the history's snapshot), else 4.
int WriteFailureCode(const Outcome& outcome);

}  // namespace ostrix::cli
