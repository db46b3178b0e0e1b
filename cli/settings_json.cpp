/*
 * Converts a box's settings to the parameter document's JSON and reads them back. SettingsJson
 * writes one member for each group that is set, and DocumentJson wraps that with the format number
 * and the box identity. Reading takes two steps. ParseDocument parses the text and checks
 * "format". SettingsOfDocument then rebuilds BoxSettings group by group through Reader, which
 * records each key it is asked for and rejects any other key in Finish. Element numbers are
 * written 1-based and read back 0-based, and only the first error found is reported.
 */
#include "cli/settings_json.h"

#include <climits>
#include <set>

#include "cli/box_json.h"
#include "protocol/app_types.h"
#include "protocol/parameter_rules.h"

namespace ostrix::cli {

using Json = nlohmann::ordered_json;

namespace {

// The index is the parity code, and ParityName and ParityCode both use this table, so 2 is written
// as "even" and read back as 2.
const char* const kParityNames[] = {"none", "odd", "even", "space", "mark"};

// A code outside 0..4 is written as "none", so a document read back turns it into code 0.
const char* ParityName(long long code) {
  return code >= 0 && code <= 4 ? kParityNames[code] : "none";
}

// The first byte of a slot's module entry gives its type. The caller must keep `slot` within
// kMaxElements, as the check in SettingsJson does.
std::string ModuleName(const BoxRecord& box, int slot) {
  return ModuleTypeName(box.modules[slot][0]);
}

}  // namespace

// Lists are written only when they are non-empty, so an empty list and an absent one read back the
// same way: as an empty vector.
Json SettingsJson(const BoxRecord& box, const BoxSettings& s) {
  Json j = Json::object();
  if (s.dmx) {
    j["dmx"] = {{"protocol", DmxProtocolName(s.dmx->protocol)},
                {"universeIn", s.dmx->universeIn},
                {"universeOut", s.dmx->universeOut}};
  }
  if (s.ioCpu) {
    j["readback"] = {{"protocol", s.ioCpu->udpReadback ? "UDP" : "TCP"},
                     {"destination", s.ioCpu->destination},
                     {"port", s.ioCpu->port}};
  }
  if (s.ioArtNet) {
    j["artnet"] = {{"baseChannel", s.ioArtNet->baseChannel},
                   {"universeIn", s.ioArtNet->universeIn},
                   {"universeOut", s.ioArtNet->universeOut}};
  }
  if (!s.ioSlots.empty()) {
    Json list = Json::array();
    for (const IoSlotSettings& slot : s.ioSlots) {
      // Slots are stored 0-based and written 1-based: slot 0 appears as "slot": 1. "module" is
      // only informative, because the reader ignores it.
      Json e = {{"slot", slot.slot + 1}};
      if (slot.slot >= 0 && slot.slot < kMaxElements) e["module"] = ModuleName(box, slot.slot);
      e["timeoutMs"] = slot.timeoutMs;
      list.push_back(e);
    }
    j["slots"] = list;
  }
  if (s.serialDevice) {
    j["serial"] = {{"profile", SerialProfileName(s.serialDevice->profile)},
                   {"target", s.serialDevice->target},
                   {"redundantTarget", s.serialDevice->redundantTarget},
                   {"port", s.serialDevice->port}};
  }
  if (!s.serialPorts.empty()) {
    Json list = Json::array();
    for (const SerialPortSettings& p : s.serialPorts) {
      Json e = {
          {"port", p.port + 1}, {"layer", PhysicalLayerName(p.physicalLayer)}, {"speed", p.speed}};
      // A negative divisor is left out. On reading, OptionalNumber then leaves baudDivisor at its
      // BoxSettings{} value.
      if (p.baudDivisor >= 0) e["baudDivisor"] = p.baudDivisor;
      e["dataBits"] = p.dataBits;
      e["stopBits"] = p.stopBits;
      e["parity"] = ParityName(p.parity);
      e["interCharacterTime"] = p.interCharacterTime;
      list.push_back(e);
    }
    j["serialPorts"] = list;
  }
  if (s.midiDevice) {
    Json m = {{"profile", MidiProfileName(s.midiDevice->profile)},
              {"target", s.midiDevice->target},
              {"redundantTarget", s.midiDevice->redundantTarget},
              {"controlPort", s.midiDevice->controlPort},
              {"midiIn", {s.midiDevice->midiIn[0], s.midiDevice->midiIn[1]}},
              {"midiOut", {s.midiDevice->midiOut[0], s.midiDevice->midiOut[1]}}};
    // "fullMtc" is written only for timecode app types. The reader accepts it from any document
    // that has it.
    if (AppTypeOf(box.appType).cpuSettings == CpuSettings::Timecode) {
      m["fullMtc"] = s.midiDevice->fullMtc;
    }
    m["nodeName"] = s.midiDevice->nodeName;
    j["midi"] = m;
  }
  if (!s.rtpPorts.empty()) {
    Json list = Json::array();
    for (const RtpPortSettings& p : s.rtpPorts) {
      list.push_back({{"port", p.port + 1}, {"remote", p.remote}, {"sessionName", p.sessionName}});
    }
    j["rtpPorts"] = list;
  }
  if (!s.umpEndpoints.empty()) {
    Json list = Json::array();
    for (const UmpEndpointSettings& e : s.umpEndpoints) {
      list.push_back({{"endpoint", e.endpoint + 1}, {"name", e.name}});
    }
    j["endpoints"] = list;
  }
  return j;
}

Json DocumentJson(const BoxRecord& box, const BoxSettings& settings) {
  return {{"format", kDocumentFormat},
          {"box", IdentityJson(box)},
          {"parameters", SettingsJson(box, settings)}};
}

// Parsing with exceptions off turns bad text into a discarded value instead of a throw. "format"
// must be an integer equal to kDocumentFormat, so 1.0 and "1" are both rejected.
bool ParseDocument(const std::string& text, Json& document, DocumentError& error) {
  document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    error = {"", "not a JSON document"};
    return false;
  }
  if (!document.is_object()) {
    error = {"", "the document is not a JSON object"};
    return false;
  }
  const auto format = document.find("format");
  if (format == document.end()) {
    error = {"format",
             "missing; this program writes and reads format " + std::to_string(kDocumentFormat)};
    return false;
  }
  if (!format->is_number_integer() || format->get<long long>() != kDocumentFormat) {
    error = {"format", format->dump() + " is not a format this program reads (" +
                           std::to_string(kDocumentFormat) + ")"};
    return false;
  }
  return true;
}

namespace {

// Reads the members of one JSON object, each once, and says what is wrong.
class Reader {
 public:
  // A value that is not an object fails at once, with where_ as its path. Every later call then
  // returns early, and Finish returns false.
  Reader(const Json& object, std::string where, DocumentError& error)
      : object_(object), where_(std::move(where)), error_(error) {
    if (!object_.is_object()) Fail(where_, "an object {...} is expected");
  }
  bool ok() const { return ok_; }

  // Marks the key as seen even when it is missing. After the first failure it returns null, so
  // nothing more is read or reported.
  const Json* Member(const char* key, bool required = true) {
    if (!ok_) return nullptr;
    seen_.insert(key);
    const auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) Fail(Path(key), "missing");
      return nullptr;
    }
    return &*it;
  }

  void Number(const char* key, long long& out) {
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_number_unsigned()) {
      const unsigned long long u = v->get<unsigned long long>();
      // An unsigned value above LLONG_MAX is clamped rather than wrapped negative:
      // 18446744073709551615 becomes 9223372036854775807. Its range is checked later, by the
      // rules.
      out = u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    } else if (v->is_number_integer()) {
      out = v->get<long long>();
    } else {
      Fail(Path(key), "a whole number is expected, not " + v->dump());
    }
  }
  // Without the key, `out` keeps its value and the key still counts as seen.
  void OptionalNumber(const char* key, long long& out) {
    if (object_.is_object() && object_.contains(key))
      Number(key, out);
    else
      seen_.insert(key);
  }
  void Text(const char* key, std::string& out) {
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_string())
      out = v->get<std::string>();
    else
      Fail(Path(key), "a text \"...\" is expected, not " + v->dump());
  }
  void Flag(const char* key, bool& out) {
    const Json* v = Member(key);
    if (!v) return;
    if (v->is_boolean())
      out = v->get<bool>();
    else
      Fail(Path(key), "true or false is expected, not " + v->dump());
  }
  // A text that must be one of `names`; `code` receives the index.
  template <typename CodeOf>
  void Choice(const char* key, CodeOf codeOf, const std::string& choices, int& code) {
    std::string text;
    Text(key, text);
    if (!ok_) return;
    // codeOf returns a negative code for unknown text. The message then quotes the text and lists
    // `choices` exactly as the caller spelled them.
    const int c = codeOf(text);
    if (c < 0) {
      Fail(Path(key), "\"" + text + "\" is not one of " + choices);
      return;
    }
    code = c;
  }
  // A 1-based element number, stored 0-based.
  void Index(const char* key, int& out) {
    long long n = 0;
    Number(key, n);
    if (!ok_) return;
    // A number outside 1..1000 becomes -1 instead of an error, so it passes reading and is left to
    // later checks. For example, "slot": 3 gives 2 and "slot": 0 gives -1.
    out = n < 1 || n > 1000 ? -1 : static_cast<int>(n - 1);
  }
  void Pair(const char* key, long long (&out)[2]) {
    const Json* v = Member(key);
    if (!v) return;
    // Exactly two integers are accepted. A float, a string or a third element fails the whole
    // member.
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number_integer() ||
        !(*v)[1].is_number_integer()) {
      Fail(Path(key), "two whole numbers [first, second] are expected, not " + v->dump());
      return;
    }
    out[0] = (*v)[0].get<long long>();
    out[1] = (*v)[1].get<long long>();
  }
  // Accepts a key without reading it, so members that are only written, such as a slot's "module",
  // do not fail Finish.
  void Ignore(const char* key) { seen_.insert(key); }

  // Fails on a member nobody asked for: a misspelt key would otherwise be
  // silently left out of what is written.
  bool Finish() {
    // Runs after every member has been asked for. Any key the object holds that was never asked
    // for is the error, and only the first one is reported.
    if (!ok_) return false;
    for (const auto& item : object_.items()) {
      if (!seen_.count(item.key())) {
        Fail(Path(item.key().c_str()), "unknown key");
        return false;
      }
    }
    return true;
  }

  std::string Path(const std::string& key) const { return where_ + "." + key; }
  // Only the first failure is copied into error_. Later ones only keep ok_ false, so the message
  // points at the earliest problem.
  void Fail(const std::string& where, const std::string& what) {
    if (ok_) error_ = {where, what};
    ok_ = false;
  }

 private:
  // This is a reference, so the Json must outlive the Reader. Callers pass parts of the document
  // they hold.
  const Json& object_;
  std::string where_;
  DocumentError& error_;
  std::set<std::string> seen_;
  bool ok_ = true;
};

// A list that is absent is accepted. Each element gets its own Reader with a path such as
// "parameters.slots[0]". On the first bad element the function returns false, and elements already
// pushed stay in `out`.
template <typename T, typename ReadOne>
bool List(const Json& parameters, const char* key, std::vector<T>& out, DocumentError& error,
          ReadOne readOne) {
  const auto it = parameters.find(key);
  if (it == parameters.end()) return true;
  const std::string where = std::string("parameters.") + key;
  if (!it->is_array()) {
    error = {where, "a list [...] is expected"};
    return false;
  }
  for (size_t i = 0; i < it->size(); ++i) {
    T element;
    Reader r((*it)[i], where + "[" + std::to_string(i) + "]", error);
    readOne(r, element);
    if (!r.Finish()) return false;
    out.push_back(element);
  }
  return true;
}

// The inverse of ParityName, over the same five names. Any other text gives -1, which Choice
// reports.
int ParityCode(const std::string& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == kParityNames[i]) return i;
  }
  return -1;
}

}  // namespace

// `s` is reset first, so a document without "parameters" yields no groups and success. On failure,
// `s` keeps the groups read before the error.
bool SettingsOfDocument(const Json& document, BoxSettings& s, DocumentError& error) {
  s = BoxSettings{};
  const auto found = document.find("parameters");
  if (found == document.end()) return true;
  const Json& parameters = *found;
  if (!parameters.is_object()) {
    error = {"parameters", "an object {...} is expected"};
    return false;
  }
  // All group names are checked before any group is read, so a misspelt group fails even if every
  // other group is well formed.
  static const std::set<std::string> kGroups = {"dmx",   "readback", "artnet",
                                                "slots", "serial",   "serialPorts",
                                                "midi",  "rtpPorts", "endpoints"};
  for (const auto& item : parameters.items()) {
    if (!kGroups.count(item.key())) {
      error = {"parameters." + item.key(), "unknown group"};
      return false;
    }
  }
  // A key that is present may still hold a non-object. The Reader constructor then reports it
  // under "parameters.dmx".
  if (parameters.contains("dmx")) {
    DmxSettings d;
    Reader r(parameters["dmx"], "parameters.dmx", error);
    r.Choice("protocol", DmxProtocolCode, "\"Ostrix\", \"Art-Net\", \"Modbus\"", d.protocol);
    r.Number("universeIn", d.universeIn);
    r.Number("universeOut", d.universeOut);
    if (!r.Finish()) return false;
    s.dmx = d;
  }
  if (parameters.contains("readback")) {
    IoCpuSettings c;
    Reader r(parameters["readback"], "parameters.readback", error);
    int protocol = 0;
    r.Choice(
        "protocol", [](const std::string& t) { return t == "TCP"   ? 0
                                                      : t == "UDP" ? 1
                                                                   : -1; },
        "\"TCP\", \"UDP\"", protocol);
    // TCP is code 0 and UDP is code 1. This mirrors the writer's `udpReadback ? "UDP" : "TCP"`.
    c.udpReadback = protocol == 1;
    r.Text("destination", c.destination);
    r.Number("port", c.port);
    if (!r.Finish()) return false;
    s.ioCpu = c;
  }
  if (parameters.contains("artnet")) {
    IoArtNetSettings a;
    Reader r(parameters["artnet"], "parameters.artnet", error);
    r.Number("baseChannel", a.baseChannel);
    r.Number("universeIn", a.universeIn);
    r.Number("universeOut", a.universeOut);
    if (!r.Finish()) return false;
    s.ioArtNet = a;
  }
  // "module" is ignored: the slot's module comes from the box, not from the document.
  if (!List(parameters, "slots", s.ioSlots, error, [](Reader& r, IoSlotSettings& e) {
        r.Index("slot", e.slot);
        r.Ignore("module");
        r.Number("timeoutMs", e.timeoutMs);
      })) {
    return false;
  }
  if (parameters.contains("serial")) {
    SerialDeviceSettings d;
    Reader r(parameters["serial"], "parameters.serial", error);
    r.Choice("profile", SerialProfileCode,
             "\"Polled UDP\", \"Automatic UDP\", \"Polled TCP\", \"Automatic TCP\", \"Peer to "
             "Peer\"",
             d.profile);
    r.Text("target", d.target);
    r.Text("redundantTarget", d.redundantTarget);
    r.Number("port", d.port);
    if (!r.Finish()) return false;
    s.serialDevice = d;
  }
  if (!List(parameters, "serialPorts", s.serialPorts, error, [](Reader& r, SerialPortSettings& e) {
        r.Index("port", e.port);
        r.Choice("layer", PhysicalLayerCode, "\"RS232\", \"RS422\", \"RS485\"", e.physicalLayer);
        r.Number("speed", e.speed);
        r.OptionalNumber("baudDivisor", e.baudDivisor);
        r.Number("dataBits", e.dataBits);
        r.Number("stopBits", e.stopBits);
        // Parity is read through a local int because Choice fills an int&. Its index matches
        // kParityNames.
        int parity = 0;
        r.Choice("parity", ParityCode, "\"none\", \"odd\", \"even\", \"space\", \"mark\"", parity);
        e.parity = parity;
        r.Number("interCharacterTime", e.interCharacterTime);
      })) {
    return false;
  }
  if (parameters.contains("midi")) {
    MidiDeviceSettings m;
    Reader r(parameters["midi"], "parameters.midi", error);
    r.Choice("profile", MidiProfileCode,
             "\"Ostrix Peer to Peer\", \"Standard RUD-AZER Izor\", \"SimpleUDP\"", m.profile);
    r.Text("target", m.target);
    r.Text("redundantTarget", m.redundantTarget);
    r.Number("controlPort", m.controlPort);
    r.Pair("midiIn", m.midiIn);
    r.Pair("midiOut", m.midiOut);
    // "fullMtc" is read only when present. Without it, m.fullMtc keeps its default, which matches
    // documents written for non-timecode types.
    if (parameters["midi"].is_object() && parameters["midi"].contains("fullMtc")) {
      r.Flag("fullMtc", m.fullMtc);
    }
    r.Text("nodeName", m.nodeName);
    if (!r.Finish()) return false;
    s.midiDevice = m;
  }
  if (!List(parameters, "rtpPorts", s.rtpPorts, error, [](Reader& r, RtpPortSettings& e) {
        r.Index("port", e.port);
        r.Text("remote", e.remote);
        r.Text("sessionName", e.sessionName);
      })) {
    return false;
  }
  if (!List(parameters, "endpoints", s.umpEndpoints, error, [](Reader& r, UmpEndpointSettings& e) {
        r.Index("endpoint", e.endpoint);
        r.Text("name", e.name);
      })) {
    return false;
  }
  return true;
}

}  // namespace ostrix::cli
