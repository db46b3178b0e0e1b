/*
 * Checks a whole venue, a list of boxes with their identified records and (when read) their
 * settings, for conflicts between boxes, and returns findings. CheckVenue runs one Checker through
 * the identity, universe, target, name, gateway, mask and firmware checks; each appends findings
 * through Checker::Add, and the result is then stable-sorted by severity, rule and first box. A
 * finding's text is a Phrase, a format whose %s slots take nested phrases, which PhraseText
 * renders and can pass through a lookup. ProblemsMadeBy runs the checks on two venues and keeps
 * only the problems the second one adds. CountFindings and CountsText summarise a list.
 */
#include "protocol/model/venue_checks.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "protocol/model/app_types.h"
#include "protocol/model/names.h"
#include "protocol/model/parameter_groups.h"
#include "protocol/model/parameter_rules.h"
#include "protocol/wire/address_text.h"
#include "protocol/wire/window_text.h"

namespace ostrix {

namespace {

// clang-format off
const char* const kRules[] = {
    "duplicate-mac",          // two boxes answer with one MAC address
    "duplicate-address",      // two boxes set to one IP address
    "shared-universe",        // two boxes send into one Art-Net universe
    "missing-target",         // a profile that sends has no target
    "target-is-self",         // a box sends to its own address
    "target-cannot-receive",  // a box sends to a box whose type cannot take it
    "peer-not-mutual",        // peer-to-peer partners that do not point at each other
    "target-port-zero",       // a box sends to port 0
    "duplicate-name",         // one name on two network MIDI or UMP ports
    "gateway-outside-subnet", // a gateway the box cannot reach
    "subnet-mask-differs",    // boxes of one subnet with different masks
    "firmware-differs",       // boxes of one type on different firmware versions
};
// clang-format on

size_t RuleOrder(const std::string& rule) {
  // std::find compares each const char* entry with the string by content. A rule that is not
  // listed gets the list's size (12), so it sorts after every listed rule.
  const auto it = std::find(std::begin(kRules), std::end(kRules), rule);
  return static_cast<size_t>(it - std::begin(kRules));
}

// "a", "a and b", "a, b and c".
Phrase Join(const std::vector<std::string>& parts) {
  // An empty list renders as "" and a single part as itself. For {"a", "b", "c"} the loop builds
  // "a, b", and the translatable "%s and %s" joins it with "c".
  if (parts.size() < 2) return Verbatim(parts.empty() ? "" : parts.front());
  std::string first;
  for (size_t i = 0; i + 1 < parts.size(); ++i) first += (i > 0 ? ", " : "") + parts[i];
  return {OSTRIX_TEXT("%s and %s"), {Verbatim(first), Verbatim(parts.back())}};
}

// Unlike a Verbatim phrase, which PhraseText returns as it stands, this phrase's format is passed
// through the lookup and scanned for %s.
Phrase Said(const char* format, std::vector<Phrase> parts) { return {format, std::move(parts)}; }

// Holds a reference to the venue, which must outlive it, and collects the findings that the checks
// append in their own order.
struct Checker {
  const std::vector<VenueBox>& venue;
  std::vector<Finding> findings;

  std::string Name(size_t i) const { return VenueBoxName(venue[i]); }
  Phrase NameOf(size_t i) const { return Verbatim(Name(i)); }
  Phrase Names(const std::vector<FindingPlace>& places) const {
    std::vector<std::string> names;
    for (const FindingPlace& p : places) names.push_back(Name(p.box));
    return Join(names);
  }
  // Renders the phrase now with the default lookup and also keeps the phrase itself, so the text
  // can be rendered again later with another lookup.
  void Add(Severity severity, const char* rule, std::vector<FindingPlace> places, Phrase phrase) {
    std::string text = PhraseText(phrase);
    findings.push_back({severity, rule, std::move(places), std::move(text), std::move(phrase)});
  }
  // The box set to `address` (its network settings, else the address it
  // answered at); -1 for none.
  int BoxAt(uint32_t address) const {
    // Every box's configured address is tried before any box's probed address. A box set to the
    // address therefore wins over another box that only answered there.
    for (size_t i = 0; i < venue.size(); ++i) {
      if (venue[i].box.ipAddress == address) return static_cast<int>(i);
    }
    for (size_t i = 0; i < venue.size(); ++i) {
      if (venue[i].box.probedAddress == address) return static_cast<int>(i);
    }
    return -1;
  }
};

// --- identity and network -----------------------------------------------------

// `format`: the boxes, then the value they share (`describe`; "" for none).
template <typename Key>
void SameValue(Checker& c, const char* rule, const char* group, const char* field,
               Key (*keyOf)(const BoxRecord&), std::string (*describe)(const Key&),
               const char* format) {
  // Every box lands in the map, and the findings come out in key order. A key that describes as ""
  // is skipped; for IP addresses this is 0, so boxes without an address are never reported as
  // duplicates.
  std::map<Key, std::vector<FindingPlace>> by;
  for (size_t i = 0; i < c.venue.size(); ++i) {
    by[keyOf(c.venue[i].box)].push_back({i, group, field});
  }
  for (auto& [key, places] : by) {
    if (places.size() < 2 || describe(key).empty()) continue;
    Phrase text = Said(format, {c.Names(places), Verbatim(describe(key))});
    c.Add(Severity::kProblem, rule, std::move(places), std::move(text));
  }
}

std::string MacOf(const BoxRecord& b) { return MacText(b.mac); }
std::string DescribeMac(const std::string& mac) { return mac; }
uint32_t IpOf(const BoxRecord& b) { return b.ipAddress; }
std::string DescribeIp(const uint32_t& ip) { return ip == 0 ? "" : AddressText(ip); }

void CheckIdentities(Checker& c) {
  SameValue<std::string>(
      c, "duplicate-mac", "box", "mac", MacOf, DescribeMac,
      OSTRIX_TEXT("%s answer with one MAC address %s: a restore and the boxes' partners cannot "
                  "tell them apart; give each box a MAC address of its own (the maker's service "
                  "does)"));
  SameValue<uint32_t>(c, "duplicate-address", "network", "ip", IpOf, DescribeIp,
                      OSTRIX_TEXT("%s are set to one IP address %s: only one of them can be "
                                  "reached; give each box an address of its own"));
}

void CheckGateways(Checker& c) {
  for (size_t i = 0; i < c.venue.size(); ++i) {
    const BoxRecord& b = c.venue[i].box;
    if (b.gatewayAddress == 0 || b.subnetMask == 0) continue;
    if ((b.gatewayAddress & b.subnetMask) == (b.ipAddress & b.subnetMask)) continue;
    c.Add(Severity::kWarning, "gateway-outside-subnet", {{i, "network", "gateway"}},
          Said(OSTRIX_TEXT("%s has the gateway %s, outside its subnet %s (mask %s): it cannot "
                           "reach it; set a gateway inside the subnet, or 0.0.0.0 for none"),
               {c.NameOf(i), Verbatim(AddressText(b.gatewayAddress)),
                Verbatim(AddressText(b.ipAddress & b.subnetMask)),
                Verbatim(AddressText(b.subnetMask))}));
  }
}

// Boxes that see each other as one subnet (one lies inside the other's
// subnet) with different masks: the boxes off the most common mask.
void CheckMasks(Checker& c) {
  // The clusters form a union-find over box indexes; root walks the parent links without
  // shortening them, and every pair of boxes is compared.
  const size_t n = c.venue.size();
  std::vector<size_t> cluster(n);
  std::iota(cluster.begin(), cluster.end(), 0);
  const auto root = [&cluster](size_t i) {
    while (cluster[i] != i) i = cluster[i];
    return i;
  };
  const auto inside = [](const BoxRecord& a, const BoxRecord& b) {
    return a.subnetMask != 0 && (b.ipAddress & a.subnetMask) == (a.ipAddress & a.subnetMask);
  };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (inside(c.venue[i].box, c.venue[j].box) || inside(c.venue[j].box, c.venue[i].box))
        cluster[root(j)] = root(i);
    }
  }
  std::map<size_t, std::map<uint32_t, std::vector<size_t>>> masks;  // cluster -> mask -> boxes
  // A box with mask 0 that lies inside another box's subnet also joins that cluster, and its 0
  // counts as one of the cluster's masks.
  for (size_t i = 0; i < n; ++i) masks[root(i)][c.venue[i].box.subnetMask].push_back(i);
  for (const auto& [top, byMask] : masks) {
    // Clusters that use one mask are skipped, and so is every cluster of a single box.
    if (byMask.size() < 2) continue;
    // The most boxes; on a tie the longer mask.
    const auto common = std::max_element(byMask.begin(), byMask.end(), [](auto& a, auto& b) {
      return std::make_pair(a.second.size(), a.first) < std::make_pair(b.second.size(), b.first);
    });
    std::vector<FindingPlace> odd;
    for (const auto& [mask, boxes] : byMask) {
      if (mask == common->first) continue;
      for (size_t i : boxes) odd.push_back({i, "network", "mask"});
    }
    // byMask was walked in mask order; sorting restores box order, so the finding's first place is
    // its lowest box.
    std::sort(odd.begin(), odd.end(), [](auto& a, auto& b) { return a.box < b.box; });
    std::vector<std::string> has;
    for (const FindingPlace& p : odd)
      has.push_back(c.Name(p.box) + " " + AddressText(c.venue[p.box].box.subnetMask));
    // others counts the boxes on the common mask and picks the singular or plural text.
    const size_t others = common->second.size();
    Phrase text =
        Said(others == 1 ? OSTRIX_TEXT("one subnet, different masks: %s, while %s other "
                                       "box of it use %s; give every box of the subnet "
                                       "one mask")
                         : OSTRIX_TEXT("one subnet, different masks: %s, while %s other "
                                       "boxes of it use %s; give every box of the "
                                       "subnet one mask"),
             {Join(has), Verbatim(std::to_string(others)), Verbatim(AddressText(common->first))});
    c.Add(Severity::kWarning, "subnet-mask-differs", std::move(odd), std::move(text));
  }
}

// Boxes of one type on different firmware versions: the boxes off the most
// common version (on a tie, off the newest).
void CheckFirmware(Checker& c) {
  // Boxes of type 0 are left out. A version is keyed as major * 256 + minor, so 1.10 becomes 266
  // and sorts above 1.9 (265); `text` turns 266 back into "1.10".
  std::map<int, std::map<int, std::vector<size_t>>> byType;  // type -> version -> boxes
  for (size_t i = 0; i < c.venue.size(); ++i) {
    const BoxRecord& b = c.venue[i].box;
    if (b.appType == 0) continue;
    byType[b.appType][b.fwMajor * 256 + b.fwMinor].push_back(i);
  }
  const auto text = [](int v) { return std::to_string(v / 256) + "." + std::to_string(v % 256); };
  for (const auto& [type, versions] : byType) {
    if (versions.size() < 2) continue;
    // The same count-then-key comparison as for masks: on a tie the highest key, the newest
    // version, is the common one.
    const auto common = std::max_element(versions.begin(), versions.end(), [](auto& a, auto& b) {
      return std::make_pair(a.second.size(), a.first) < std::make_pair(b.second.size(), b.first);
    });
    std::vector<FindingPlace> odd;
    std::vector<std::string> runs;
    // The odd boxes are listed by rising version and then in box order, and `runs` keeps the same
    // order as `odd`.
    for (const auto& [version, boxes] : versions) {
      if (version == common->first) continue;
      for (size_t i : boxes) {
        odd.push_back({i, "box", "firmware"});
        runs.push_back(c.Name(i) + " " + text(version));
      }
    }
    c.Add(Severity::kNote, "firmware-differs", std::move(odd),
          Said(OSTRIX_TEXT("%s boxes on different firmware: %s, while %s run %s; bring them to "
                           "one version (Tools, Firmware uploader)"),
               {Verbatim(AppTypeName(type)), Join(runs),
                Verbatim(std::to_string(common->second.size())), Verbatim(text(common->first))}));
  }
}

// --- universes ------------------------------------------------------------------

void CheckUniverses(Checker& c) {
  // Only read boxes count. A DMX box counts only when its protocol is Art-Net, while an I/O
  // Art-Net group always counts. Both use one map keyed by universeIn, so a DMX box and a rack on
  // one universe collide, and so do two groups of one box.
  std::map<long long, std::vector<FindingPlace>> senders;
  for (size_t i = 0; i < c.venue.size(); ++i) {
    const VenueBox& v = c.venue[i];
    if (!v.read) continue;
    if (v.settings.dmx && v.settings.dmx->protocol == 1)  // Art-Net
      senders[v.settings.dmx->universeIn].push_back({i, DmxGroup::kKey, "universeIn"});
    if (v.settings.ioArtNet)
      senders[v.settings.ioArtNet->universeIn].push_back({i, IoArtNetGroup::kKey, "universeIn"});
  }
  for (auto& [universe, places] : senders) {
    if (places.size() < 2) continue;
    std::vector<std::string> who;
    for (const FindingPlace& p : places) who.push_back(c.Name(p.box) + " (" + PlaceText(p) + ")");
    Phrase text = Said(OSTRIX_TEXT("%s send into one Art-Net universe %s: their data fight "
                                   "there; give each sender a universe of its own"),
                       {Join(who), Verbatim(std::to_string(universe))});
    c.Add(Severity::kProblem, "shared-universe", std::move(places), std::move(text));
  }
}

// --- targets --------------------------------------------------------------------

enum class Traffic { kSerialAutomatic, kSerialPeer, kMidiPeer, kMidiSimple, kReadback, kRtp };

// One address a box sends to, from its settings, with the place that holds it.
struct Target {
  FindingPlace place;
  Traffic traffic;
  uint32_t address = 0;
  // The port-zero check needs `needed` and a port of exactly 0, so -1 never triggers it.
  long long port = -1;  // -1: not the rule's business
  bool needed = false;  // false: a redundant or optional address
};

// Each text takes two parts: the sender's name, then the place of the address.
const char* TrafficText(Traffic t) {
  switch (t) {
    case Traffic::kSerialAutomatic: return OSTRIX_TEXT("%s sends its serial data on its own to %s");
    case Traffic::kSerialPeer: return OSTRIX_TEXT("%s sends its serial data peer to peer to %s");
    case Traffic::kMidiPeer: return OSTRIX_TEXT("%s sends its MIDI peer to peer to %s");
    case Traffic::kMidiSimple: return OSTRIX_TEXT("%s sends its MIDI as SimpleUDP to %s");
    case Traffic::kReadback: return OSTRIX_TEXT("%s sends its I/O readback over UDP to %s");
    case Traffic::kRtp: return OSTRIX_TEXT("%s opens a network MIDI session to %s");
  }
  return "";
}

uint32_t AddressOf(const std::string& text) {
  uint32_t a = 0;
  return ParseDottedAddress(text, a) ? a : 0;
}

void AddressTargets(std::vector<Target>& out, size_t i, const char* group, Traffic t,
                    const std::string& target, const std::string& redundant, long long port) {
  // The main target is always added as needed, with its port. The redundant one is added only when
  // it parses to a nonzero address, and it is never port-checked.
  out.push_back({{i, group, "target"}, t, AddressOf(target), port, true});
  if (const uint32_t r = AddressOf(redundant))
    out.push_back({{i, group, "redundantTarget"}, t, r, -1, false});
}

std::vector<Target> TargetsOf(const VenueBox& v, size_t i) {
  std::vector<Target> out;
  // A box that was not read has no settings to judge, so it sends nowhere here.
  if (!v.read) return out;
  const BoxSettings& s = v.settings;
  // Profiles 0 and 2 are polled, so the box only answers requests; 4 is peer to peer, and the
  // others (1, 3) send on their own.
  if (s.serialDevice && s.serialDevice->profile != 0 && s.serialDevice->profile != 2) {
    const Traffic t =
        s.serialDevice->profile == 4 ? Traffic::kSerialPeer : Traffic::kSerialAutomatic;
    AddressTargets(out, i, SerialDeviceGroup::kKey, t, s.serialDevice->target,
                   s.serialDevice->redundantTarget, s.serialDevice->port);
  }
  // Only peer to peer (0) and SimpleUDP (3) send to a configured target. No port is checked for
  // them.
  if (s.midiDevice && (s.midiDevice->profile == 0 || s.midiDevice->profile == 3)) {
    const Traffic t = s.midiDevice->profile == 0 ? Traffic::kMidiPeer : Traffic::kMidiSimple;
    AddressTargets(out, i, MidiDeviceGroup::kKey, t, s.midiDevice->target,
                   s.midiDevice->redundantTarget, -1);
  }
  if (s.ioCpu && s.ioCpu->udpReadback) {
    out.push_back({{i, IoCpuGroup::kKey, "destination"},
                   Traffic::kReadback,
                   AddressOf(s.ioCpu->destination),
                   s.ioCpu->port & 0xFFFF,
                   true});
  }
  for (const RtpPortSettings& p : s.rtpPorts) {
    uint32_t address = 0;
    uint16_t port = 0;
    // Ports without a remote, and remotes with a zero address, are skipped. RTP targets are added
    // as not needed, so the missing-target, port-zero and peer checks never apply to them.
    if (p.remote.empty() || ParseRtpRemote(p.remote, address, port) || address == 0) continue;
    out.push_back({{i, RtpPortGroup::kKey, "remote", p.port}, Traffic::kRtp, address, -1, false});
  }
  return out;
}

bool MidiKindOf(const VenueBox& v, MidiDeviceKind& kind) {
  // Returns whether the type has a MIDI-family CPU group. The kind is set either way, taken from
  // the layout's default when the type has no such group.
  const SettingsLayout layout = LayoutOfType(v.box.appType, v.box.portCount);
  kind = layout.midiKind;
  return layout.midiDevice;
}

// Whether the box can take the traffic (its type, and its profile when read).
bool CanReceive(const VenueBox& from, Traffic t, const VenueBox& to) {
  const int type = to.box.appType;
  MidiDeviceKind fromKind{}, toKind{};
  switch (t) {
    // Only the serial box types (3 and 19) take serial peer traffic.
    case Traffic::kSerialPeer: return type == 3 || type == 19;
    case Traffic::kMidiPeer:
      // The sender's kind must match the receiver's when both are MIDI-family boxes; a sender
      // without such a group reads as the Midi kind.
      MidiKindOf(from, fromKind);
      if (MidiKindOf(to, toKind)) return toKind == fromKind;
      // The MIDI modes of racks and partner boxes take MIDI too.
      return fromKind == MidiDeviceKind::Midi &&
             (type == 9 || type == 10 || type == 11 || type == 13 || type == 14);
    case Traffic::kRtp:
      // Type 20 always takes a session. Other MIDI-family boxes take one only with profile 1, or
      // when their profile is unknown (not read, or no group).
      if (type == 20) return true;
      if (!MidiKindOf(to, toKind)) return false;
      return !to.read || !to.settings.midiDevice || to.settings.midiDevice->profile == 1;
    // Automatic serial, SimpleUDP and readback traffic goes to computers, so any box found at the
    // address is reported.
    default: return false;  // a computer takes it, never a box
  }
}

// Whether a box works peer to peer for the traffic, and its target.
bool PeerOf(const VenueBox& v, Traffic t, uint32_t& target) {
  // Only a read box whose profile is peer to peer for this traffic counts; its target is returned
  // in `target`, as 0 when it does not parse.
  if (!v.read) return false;
  if (t == Traffic::kSerialPeer && v.settings.serialDevice &&
      v.settings.serialDevice->profile == 4) {
    target = AddressOf(v.settings.serialDevice->target);
    return true;
  }
  if (t == Traffic::kMidiPeer && v.settings.midiDevice && v.settings.midiDevice->profile == 0) {
    target = AddressOf(v.settings.midiDevice->target);
    return true;
  }
  return false;
}

bool IsSelf(const BoxRecord& b, uint32_t address) {
  // Address 0 is never a box's own, so an unset target is left to the missing-target rule.
  return address != 0 && (address == b.ipAddress || address == b.probedAddress);
}

void CheckPeer(Checker& c, const Target& t, size_t j) {
  const VenueBox& partner = c.venue[j];
  // An unread partner's mode is unknown, so nothing is claimed about it.
  if (!partner.read) return;
  uint32_t back = 0;
  const bool peer = PeerOf(partner, t.traffic, back);
  // Mutual when the partner is in peer mode and points back at either the sender's configured
  // address or its probed address.
  if (peer && IsSelf(c.venue[t.place.box].box, back)) return;
  const bool serial = t.traffic == Traffic::kSerialPeer;
  const std::string group = serial ? SerialDeviceGroup::kKey : MidiDeviceGroup::kKey;
  // The reason is a nested phrase that fills the last %s of the outer text.
  const Phrase says =
      !peer ? Said(OSTRIX_TEXT("%s is not in peer-to-peer mode"), {c.NameOf(j)})
            : Said(OSTRIX_TEXT("%s points at %s"), {c.NameOf(j), Verbatim(AddressText(back))});
  c.Add(Severity::kProblem, "peer-not-mutual", {t.place, {j, group, "target"}},
        Said(serial ? OSTRIX_TEXT("%s sends its serial peer to peer to %s, but %s; make the "
                                  "partners point at each other")
                    : OSTRIX_TEXT("%s sends its MIDI peer to peer to %s, but %s; make the "
                                  "partners point at each other"),
             {c.NameOf(t.place.box), c.NameOf(j), says}));
}

// The checks run in order, and every check except the port warning returns at once, so each target
// gets at most one of missing, self and cannot-receive.
void CheckTarget(Checker& c, const Target& t) {
  const size_t i = t.place.box;
  const Phrase who = Said(TrafficText(t.traffic), {c.NameOf(i), Verbatim(PlaceText(t.place))});
  const Phrase address = Verbatim(AddressText(t.address));
  if (t.needed && t.address == 0) {
    c.Add(Severity::kProblem, "missing-target", {t.place},
          Said(OSTRIX_TEXT("%s 0.0.0.0: nothing arrives; set the address that is to receive it"),
               {who}));
    return;
  }
  if (IsSelf(c.venue[i].box, t.address)) {
    c.Add(Severity::kProblem, "target-is-self", {t.place},
          Said(OSTRIX_TEXT("%s %s, its own address; set the address that is to receive it"),
               {who, address}));
    return;
  }
  if (t.needed && t.port == 0) {
    c.Add(Severity::kWarning, "target-port-zero", {t.place},
          Said(OSTRIX_TEXT("%s %s port 0: set the port the receiver listens on"), {who, address}));
  }
  // An address that no box of the venue has, such as a computer's or an address outside the venue,
  // ends the checks here.
  const int j = c.BoxAt(t.address);
  if (j < 0) return;
  if (!CanReceive(c.venue[i], t.traffic, c.venue[static_cast<size_t>(j)])) {
    // The second place names only the receiving box, with no group or field.
    c.Add(Severity::kProblem, "target-cannot-receive", {t.place, {static_cast<size_t>(j), "", ""}},
          Said(OSTRIX_TEXT("%s %s, which is %s, a %s that cannot receive it; set the address of "
                           "a box or computer that can"),
               {who, address, c.NameOf(static_cast<size_t>(j)),
                Verbatim(AppTypeName(c.venue[static_cast<size_t>(j)].box.appType))}));
    return;
  }
  // Only needed targets are peer-checked, so a redundant target is never held to the mutual rule.
  if (t.needed && (t.traffic == Traffic::kSerialPeer || t.traffic == Traffic::kMidiPeer))
    CheckPeer(c, t, static_cast<size_t>(j));
}

void CheckTargets(Checker& c) {
  for (size_t i = 0; i < c.venue.size(); ++i) {
    for (const Target& t : TargetsOf(c.venue[i], i)) CheckTarget(c, t);
  }
}

// --- names ----------------------------------------------------------------------

// One name users pick from a list in their software: network MIDI sessions
// (the MIDI and timecode boxes' node names and the RUD-AZER Izor ports'
// session names) and UMP endpoints.
void CheckNames(Checker& c) {
  // The first part of the key keeps two namespaces apart: 0 holds the node names and session names
  // together, 1 the UMP endpoint names. A UMP name equal to a session name is therefore no
  // duplicate. Empty names are skipped, and two ports of one box can collide.
  std::map<std::pair<int, std::string>, std::vector<FindingPlace>> names;
  for (size_t i = 0; i < c.venue.size(); ++i) {
    const VenueBox& v = c.venue[i];
    if (!v.read) continue;
    const BoxSettings& s = v.settings;
    if (s.midiDevice && !s.midiDevice->nodeName.empty())
      names[{0, s.midiDevice->nodeName}].push_back({i, MidiDeviceGroup::kKey, "nodeName"});
    for (const RtpPortSettings& p : s.rtpPorts) {
      if (!p.sessionName.empty())
        names[{0, p.sessionName}].push_back({i, RtpPortGroup::kKey, "sessionName", p.port});
    }
    for (const UmpEndpointSettings& e : s.umpEndpoints) {
      if (!e.name.empty())
        names[{1, e.name}].push_back({i, UmpEndpointGroup::kKey, "name", e.endpoint});
    }
  }
  for (auto& [key, places] : names) {
    if (places.size() < 2) continue;
    std::vector<std::string> where;
    for (const FindingPlace& p : places) where.push_back(c.Name(p.box) + " " + PlaceText(p));
    Phrase text =
        Said(key.first == 0 ? OSTRIX_TEXT("%s share the name \"%s\": in a network MIDI session "
                                          "list users cannot tell them apart; give each a name "
                                          "of its own")
                            : OSTRIX_TEXT("%s share the name \"%s\": in a list of UMP endpoints "
                                          "users cannot tell them apart; give each a name of its "
                                          "own"),
             {Join(where), Verbatim(key.second)});
    c.Add(Severity::kWarning, "duplicate-name", std::move(places), std::move(text));
  }
}

// Ranks by the enum's numeric value, so findings sort in the order Severity declares its values.
int SeverityRank(Severity s) { return static_cast<int>(s); }

}  // namespace

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kProblem: return OSTRIX_TEXT("problem");
    case Severity::kWarning: return OSTRIX_TEXT("warning");
    case Severity::kNote: return OSTRIX_TEXT("note");
  }
  return "";
}

Phrase Verbatim(std::string text) { return {std::move(text), {}, false}; }

std::string PhraseText(const Phrase& phrase, const LabelLookup& lookup) {
  // A Verbatim phrase is returned as it stands: never looked up and never scanned, so a '%' in a
  // box name stays as it is.
  if (!phrase.words) return phrase.format;
  const std::string format = lookup ? lookup(phrase.format) : phrase.format;
  std::string text;
  size_t from = 0, part = 0;
  // Each %s takes the next part, rendered with the same lookup. A %s without a part renders as
  // nothing, and parts beyond the last %s are dropped. Example: "%s and %s" with "a, b" and "c"
  // gives "a, b and c".
  for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", from)) {
    text += format.substr(from, at - from);
    if (part < phrase.parts.size()) text += PhraseText(phrase.parts[part++], lookup);
    from = at + 2;
  }
  return text + format.substr(from);
}

// A box is named by the address it answered at, not by the address its network settings hold.
std::string VenueBoxName(const VenueBox& box) { return AddressText(box.box.probedAddress); }

std::string PlaceText(const FindingPlace& place) {
  // The raw group key is the fallback. A known group replaces it with that group's text for the
  // element index, and the field is appended after a dot; an empty group and field give "".
  std::string where = place.group;
  ForEachGroup([&](auto g) {
    using G = decltype(g);
    if (place.group == G::kKey) where = WhereOfIndex<G>(place.element);
  });
  return place.field.empty() ? where : where + "." + place.field;
}

std::vector<std::string> VenueRuleNames() { return {std::begin(kRules), std::end(kRules)}; }

// Within one severity, rule and first box, the stable sort keeps the order in which the checks
// ran. A finding without places sorts as box 0.
std::vector<Finding> CheckVenue(const std::vector<VenueBox>& venue) {
  Checker c{venue, {}};
  CheckIdentities(c);
  CheckUniverses(c);
  CheckTargets(c);
  CheckNames(c);
  CheckGateways(c);
  CheckMasks(c);
  CheckFirmware(c);
  std::stable_sort(c.findings.begin(), c.findings.end(), [](const Finding& a, const Finding& b) {
    const size_t firstA = a.places.empty() ? 0 : a.places.front().box;
    const size_t firstB = b.places.empty() ? 0 : b.places.front().box;
    return std::make_tuple(SeverityRank(a.severity), RuleOrder(a.rule), firstA) <
           std::make_tuple(SeverityRank(b.severity), RuleOrder(b.rule), firstB);
  });
  return std::move(c.findings);
}

// Places are compared by box index, so `before` and `after` must list the same boxes at the same
// positions.
std::vector<Finding> ProblemsMadeBy(const std::vector<VenueBox>& before,
                                    const std::vector<VenueBox>& after) {
  using Place = std::tuple<size_t, std::string, int, std::string>;
  const auto places = [](const Finding& f) {
    std::set<Place> out;
    for (const FindingPlace& p : f.places) out.emplace(p.box, p.group, p.element, p.field);
    return out;
  };
  const std::vector<Finding> known = CheckVenue(before);
  std::vector<Finding> made;
  // Only problems are reported; warnings and notes of `after` are never returned.
  for (Finding& f : CheckVenue(after)) {
    if (f.severity != Severity::kProblem) continue;
    // A problem the venue had already, on these places or more of them (a
    // universe that three boxes shared and two share now), is not made:
    // the boxes concerned had it together before.
    const std::set<Place> mine = places(f);
    const bool had = std::any_of(known.begin(), known.end(), [&](const Finding& k) {
      const std::set<Place> theirs = places(k);
      return k.rule == f.rule &&
             std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end());
    });
    if (!had) made.push_back(std::move(f));
  }
  return made;
}

FindingCounts CountFindings(const std::vector<Finding>& findings) {
  FindingCounts counts;
  for (const Finding& f : findings) {
    switch (f.severity) {
      case Severity::kProblem: ++counts.problems; break;
      case Severity::kWarning: ++counts.warnings; break;
      case Severity::kNote: ++counts.notes; break;
    }
  }
  return counts;
}

std::string CountsText(const FindingCounts& counts) {
  std::vector<std::string> parts;
  const auto add = [&parts](size_t n, const char* one, const char* many) {
    // Each count that is not zero adds one part, in the singular or plural; for {1, 2, 0} the
    // result is "1 problem, 2 warnings".
    if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  add(counts.problems, "problem", "problems");
  add(counts.warnings, "warning", "warnings");
  add(counts.notes, "note", "notes");
  if (parts.empty()) return "no findings";
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace ostrix
