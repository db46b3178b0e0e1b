// The set file of ostrix-sim (see ostrix-sim --help): one item a line.  A
// table takes each line's keyword to its parser, and a table per item takes
// each key to what it sets.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/box_emulator.h"
#include "sim/text.h"

namespace ostrix::sim {

namespace {

using WordList = std::vector<std::string>;
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Takes one value; the error text, or "" when taken.
template <class T>
using Setter = std::function<std::string(T&, const std::string& key, const std::string& value)>;

// One row of a key table: the key as written in the set file, and the setter that parses its value
// into the item.
template <class T>
struct Key {
  const char* name;
  Setter<T> set;
};

// Error text of the form what 'value': Bad("bad type", "300") gives "bad type '300'".
std::string Bad(const std::string& what, const std::string& value) {
  return what + " '" + value + "'";
}

// The error names the key rather than a fixed text, since one wrapper serves many keys.
template <class T>
Setter<T> Flag(void (*set)(T&, bool)) {
  return [set](T& t, const std::string& k, const std::string& v) {
    bool flag = false;
    if (!ParseBool(v, flag)) return "bad value for " + k + ": '" + v + "'";
    set(t, flag);
    return std::string();
  };
}

// The range is inclusive and checked before `set`, so the narrowing casts in the tables never
// truncate: "ports=0x10" sets 16, "ports=256" is refused.
template <class T>
Setter<T> Number(long lo, long hi, const char* what, void (*set)(T&, long)) {
  return [=](T& t, const std::string&, const std::string& v) {
    long n = 0;
    if (!ParseNumber(v, lo, hi, n)) return Bad(what, v);
    set(t, n);
    return std::string();
  };
}

// Writes both parts through pointers to members, so one helper serves any pair of fields; "fw=2"
// sets 2.0.
template <class T>
Setter<T> Version(const char* what, uint8_t T::*major, uint8_t T::*minor) {
  return [=](T& t, const std::string&, const std::string& v) {
    return ParseVersion(v, t.*major, t.*minor) ? std::string() : Bad(what, v);
  };
}

// Needs T to have a six-byte member named `mac`.
template <class T>
Setter<T> Mac() {
  return [](T& t, const std::string&, const std::string& v) {
    return ParseMac(v, t.mac) ? std::string() : Bad("bad MAC address", v);
  };
}

// The fault is stored under its code, so a later fault key for the same code replaces the earlier
// one.
template <class T>
Setter<T> FaultKey() {
  return [](T& t, const std::string&, const std::string& v) {
    uint8_t code = 0;
    Fault f;
    if (!ParseFault(v, code, f)) return Bad("bad fault", v);
    t.faults[code] = f;
    return std::string();
  };
}

// Takes any dotted address, not only 127.x.x.x as the box's own address must be.
Setter<BoxState> AddressKey(uint32_t BoxState::*field) {
  return [field](BoxState& b, const std::string&, const std::string& v) {
    uint32_t a = 0;
    if (!ParseAddress(v, a)) return Bad("bad address", v);
    b.*field = a;
    return std::string();
  };
}

// The value is kept as Words left it, its quotes already removed, so a quoted name may hold
// blanks.
Setter<BoxState> Text(std::string BoxState::*field) {
  return [field](BoxState& b, const std::string&, const std::string& v) {
    b.*field = v;
    return std::string();
  };
}

// Only the exact words "long" and "short" are taken.
std::string SerialForm(BoxState& b, const std::string&, const std::string& v) {
  if (v != "long" && v != "short") return "serial must be long or short";
  b.serialMaster.longForm = v == "long";
  return {};
}

// BoxLine has already read "type" to build the box; this row only keeps ApplyKeys from calling the
// key unknown.
std::string TakenFirst(BoxState&, const std::string&, const std::string&) { return {}; }

// Built once on first call. Keys apply in line order, so "udp=0 udp5004=1" turns only the legacy
// port off.
const std::vector<Key<BoxState>>& BoxKeys() {
  using B = BoxState;
  // clang-format off
  static const std::vector<Key<B>> keys = {
      {"type", TakenFirst},  // the type decides the state the others change
      {"tcp", Flag<B>([](B& b, bool f) { b.tcp = f; })},
      {"udp", Flag<B>([](B& b, bool f) { b.udp5004 = b.udpLegacy = f; })},
      {"udp5004", Flag<B>([](B& b, bool f) { b.udp5004 = f; })},
      {"udplegacy", Flag<B>([](B& b, bool f) { b.udpLegacy = f; })},
      {"animate", Flag<B>([](B& b, bool f) { b.animate = f; })},
      {"shortinfo", Flag<B>([](B& b, bool f) { b.shortAppInfo = f; })},
      {"redundant", Flag<B>([](B& b, bool f) { b.reportRedundant = f; })},
      {"silent", Flag<B>([](B& b, bool f) { b.silent = f; })},
      {"name", Text(&B::deviceName)},
      {"node", Text(&B::nodeName)},
      {"ports", Number<B>(0, 255, "bad port count", [](B& b, long n) { b.portCount = static_cast<uint8_t>(n); })},
      {"fw", Version<B>("bad firmware version", &B::fwMajor, &B::fwMinor)},
      {"extra", Number<B>(0, 255, "bad extra byte", [](B& b, long n) { b.appInfoExtra = static_cast<uint8_t>(n); })},
      {"mac", Mac<B>()},
      {"ip", AddressKey(&B::ipAddress)},
      {"mask", AddressKey(&B::subnetMask)},
      {"gw", AddressKey(&B::gateway)},
      {"serial", SerialForm},
      {"fault", FaultKey<B>()},
  };
  // clang-format on
  return keys;
}

// The ranges here bound the casts below: "record" takes 0 to 240 and "silent" -1 to 1<<20.
const std::vector<Key<BootLoaderConfig>>& BootLoaderKeys() {
  using C = BootLoaderConfig;
  // clang-format off
  static const std::vector<Key<C>> keys = {
      {"udp", Flag<C>([](C& c, bool f) { c.udp = f; })},
      {"tcp", Flag<C>([](C& c, bool f) { c.tcp = f; })},
      {"length", Flag<C>([](C& c, bool f) { c.answerLength = f; })},
      {"version", Version<C>("bad version", &C::versionMajor, &C::versionMinor)},
      {"fw", Version<C>("bad firmware version", &C::fwMajor, &C::fwMinor)},
      {"type", Number<C>(0, 255, "bad type", [](C& c, long n) { c.appType = static_cast<uint8_t>(n); })},
      {"vendor", Number<C>(0, 255, "bad vendor", [](C& c, long n) { c.vendorId = static_cast<uint8_t>(n); })},
      {"record", Number<C>(0, 240, "bad record length", [](C& c, long n) { c.recordLength = static_cast<int>(n); })},
      {"silent",
       Number<C>(-1, 1 << 20, "bad block ordinal", [](C& c, long n) { c.silentAtBlock = static_cast<int>(n); })},
      {"mac", Mac<C>()},
      {"fault", FaultKey<C>()},
  };
  // clang-format on
  return keys;
}

// Applies every key=value in order; the first error, or "".
template <class T>
std::string ApplyKeys(T& t, const KeyValues& kv, const std::vector<Key<T>>& keys,
                      const std::string& item) {
  // A key given twice is set twice, so its last value stands.
  for (const auto& [k, v] : kv) {
    // Linear search with exact, case-sensitive name matching.
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&k = k](const Key<T>& row) { return k == row.name; });
    if (key == keys.end()) return "unknown " + item + " key '" + k + "'";
    // The key is passed on so that Flag can name it in its error.
    std::string error = key->set(t, k, v);
    if (!error.empty()) return error;
  }
  return {};
}

// References to LoadSetFile's outputs, so each line parser fills the caller's objects directly.
struct SetFile {
  std::vector<BoxState>& boxes;
  BootLoaderConfig& bootLoader;
  bool& withBootLoader;
};

// box ADDRESS [key=value ...]
std::string BoxLine(SetFile& set, const WordList& w, const KeyValues& kv) {
  // The address is checked before the keys, so its error is reported first.
  uint32_t address = 0;
  if (!ParseLoopback(w[1], address)) return "not a 127.x.x.x address: '" + w[1] + "'";
  // Type defaults to 1; every type key is checked, and the last one given decides.
  long type = 1;
  for (const auto& [k, v] : kv)
    if (k == "type" && !ParseNumber(v, 0, 255, type)) return Bad("bad type", v);
  // MakeBox sets up the box for its type first, then the keys change that state.
  BoxState b = MakeBox(address, static_cast<uint8_t>(type));
  std::string error = ApplyKeys(b, kv, BoxKeys(), "box");
  if (!error.empty()) return error;
  // Duplicates are checked after the keys, so a bad key on a duplicated line is the error
  // reported.
  for (const auto& other : set.boxes)
    if (other.address == address) return "address used twice: " + w[1];
  set.boxes.push_back(b);
  return {};
}

// bootloader ADDRESS[:PORT] [key=value ...]
std::string BootLoaderLine(SetFile& set, const WordList& w, const KeyValues& kv) {
  BootLoaderConfig c;
  std::string addr = w[1];
  size_t colon = addr.find(':');
  // Without a colon, the port stays as BootLoaderConfig sets it.
  if (colon != std::string::npos) {
    long port = 0;
    if (!ParseNumber(addr.substr(colon + 1), 1, 65535, port)) return "bad port in '" + w[1] + "'";
    c.port = static_cast<uint16_t>(port);
    // The port is cut off before the address check; the error text still quotes the whole word.
    addr.resize(colon);
  }
  if (!ParseLoopback(addr, c.address)) return "not a 127.x.x.x address: '" + w[1] + "'";
  std::string error = ApplyKeys(c, kv, BootLoaderKeys(), "bootloader");
  if (!error.empty()) return error;
  // Checked only after the line parsed, so a bad key on a second bootloader line is reported as
  // that key.
  if (set.withBootLoader) return "a second bootloader line";
  set.bootLoader = c;
  set.withBootLoader = true;
  return {};
}

using LineParser = std::string (*)(SetFile&, const WordList&, const KeyValues&);

// clang-format off
const std::pair<const char*, LineParser> kItems[] = {
    {"box", BoxLine},
    {"bootloader", BootLoaderLine},
};
// clang-format on

// One line; the error, or "" when taken (or blank).
std::string ParseLine(SetFile& set, const std::string& line) {
  WordList w = Words(line);
  // A blank or comment-only line leaves no words and is taken.
  if (w.empty()) return {};
  auto item = std::find_if(std::begin(kItems), std::end(kItems),
                           [&](const auto& row) { return w[0] == row.first; });
  if (item == std::end(kItems)) return "unknown keyword '" + w[0] + "'";
  if (w.size() < 2) return "address missing";
  KeyValues kv;
  for (size_t i = 2; i < w.size(); ++i) {
    // Split at the first '=', so a value may itself hold '=', and "name=" gives an empty value.
    size_t eq = w[i].find('=');
    if (eq == std::string::npos) return "expected key=value, got '" + w[i] + "'";
    kv.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
  }
  // The parser may read w[1]: the check above ensures it exists.
  return item->second(set, w, kv);
}

}  // namespace

bool LoadSetFile(const std::string& path, std::vector<BoxState>& boxes,
                 BootLoaderConfig& bootLoader, bool& withBootLoader, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  // Boxes and the bootloader flag start empty, while `bootLoader` keeps its old contents until a
  // bootloader line replaces them.
  boxes.clear();
  withBootLoader = false;
  SetFile set{boxes, bootLoader, withBootLoader};
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    // Lines count from 1, blank ones included, so the number matches an editor's.
    ++lineNo;
    std::string what = ParseLine(set, line);
    if (!what.empty()) {
      // Gives "path:3: unknown keyword 'x'"; the lines before the failing one stay in the outputs.
      error = path + ":" + std::to_string(lineNo) + ": " + what;
      return false;
    }
  }
  return true;
}

}  // namespace ostrix::sim
