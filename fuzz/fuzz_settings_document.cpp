// A parameter document as ostrixctl reads it from a file: parsed, checked
// against every application type, packed into requests and written back.
#include <string>

#include "protocol/document/settings_document.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostrix;
  nlohmann::ordered_json document;
  BoxSettings parsed;
  if (!ParseDocument(std::string(reinterpret_cast<const char*>(data), size), document).Ok() ||
      !SettingsOfDocument(document, parsed).Ok()) {
    return 0;
  }
  for (int type = 0; type <= 25; ++type) {
    BoxSettings settings = parsed;
    BoxRecord box;
    box.appType = static_cast<uint8_t>(type);
    box.portCount = 2;
    const SettingsLayout layout = LayoutOfType(type, box.portCount);
    std::vector<RuleNotice> notices;
    if (CheckSettings(layout, settings, notices)) WriteRequestsOf(layout, settings);
    DocumentJson(box, settings).dump();
  }
  return 0;
}
