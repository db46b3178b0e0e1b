// The socket-free part of the group table: choices, write requests, and the
// loops of the rules and the requests over every group.
#include "protocol/model/parameter_groups.h"

#include <algorithm>

namespace ostrix {

namespace {

// The array index is the parity code: none 0, odd 1, even 2, space 3, mark 4. Both directions of
// kParityChoices rely on this order.
const char* const kParityNames[] = {"none", "odd", "even", "space", "mark"};

// Returns 0 for "TCP" and 1 for "UDP"; any other text gives -1, as ChoiceList::codeOf expects.
int ReadbackCode(const std::string& name) { return name == "TCP" ? 0 : name == "UDP" ? 1 : -1; }

}  // namespace

// clang-format off
const ChoiceList kDmxProtocolChoices = {
    DmxProtocolName, DmxProtocolCode, "\"Ostrix\", \"Art-Net\", \"Modbus\""};
// Code 1 shows as "UDP" and every other code as "TCP", so this nameOf never returns null.
const ChoiceList kReadbackChoices = {
    [](int code) { return code == 1 ? "UDP" : "TCP"; }, ReadbackCode, "\"TCP\", \"UDP\""};
const ChoiceList kSerialProfileChoices = {
    SerialProfileName, SerialProfileCode,
    "\"Polled UDP\", \"Automatic UDP\", \"Polled TCP\", \"Automatic TCP\", \"Peer to Peer\""};
const ChoiceList kPhysicalLayerChoices = {
    PhysicalLayerName, PhysicalLayerCode, "\"RS232\", \"RS422\", \"RS485\""};
const ChoiceList kParityChoices = {
    [](int code) { return code >= 0 && code <= 4 ? kParityNames[code] : kParityNames[0]; },
    [](const std::string& name) {
      // The matching name's position is its code.
      for (int i = 0; i < 5; ++i) {
        if (name == kParityNames[i]) return i;
      }
      return -1;
    },
    "\"none\", \"odd\", \"even\", \"space\", \"mark\""};
const ChoiceList kMidiProfileChoices = {
    MidiProfileName, MidiProfileCode,
    "\"Ostrix Peer to Peer\", \"Standard RUD-AZER Izor\", \"SimpleUDP\""};
// clang-format on

std::vector<WriteRequest> WriteRequestsOf(const SettingsLayout& layout,
                                          const BoxSettings& settings) {
  // Requests come in ForEachGroup order, and within a list group in the list's order. A group that
  // is absent from the settings adds none; the MIDI device adds two.
  std::vector<WriteRequest> requests;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(settings, [&](const typename G::Settings& element) {
      G::Requests(layout.midiKind, element, requests);
    });
  });
  return requests;
}

// --- the rules over every group ----------------------------------------------------

namespace {

// Records a refusal (flag true) and clears `ok`. Checking goes on, so every notice is gathered.
void Refuse(std::vector<RuleNotice>& notices, const std::string& where, std::string text,
            bool& ok) {
  notices.push_back({true, where, std::move(text)});
  ok = false;
}

// A group of one the box's type does not have.
template <typename G>
void CheckPresence(const SettingsLayout& layout, const BoxSettings& s,
                   std::vector<RuleNotice>& notices, bool& ok) {
  // A group of one that is set but missing from the layout is refused; an unset one passes.
  if (G::Member(s) && G::Count(layout) == 0) {
    Refuse(notices, G::kWhere, "this box has no such settings", ok);
  }
}

// A list's elements in rising order, each once and within the box's count.
template <typename G>
void CheckElements(const SettingsLayout& layout, BoxSettings& s, std::vector<RuleNotice>& notices,
                   bool& ok) {
  auto& list = G::Member(s);
  const int count = G::Count(layout);
  using T = typename G::Settings;
  // Sorts the caller's list in place. Stable sorting keeps duplicates in their given order and
  // puts them side by side, so checking neighbours finds them. Example: ports 2, 0, 2 become 0, 2,
  // 2, and the second 2 is "given twice".
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return G::IndexOf(a) < G::IndexOf(b); });
  for (size_t i = 0; i < list.size(); ++i) {
    const int n = G::IndexOf(list[i]);
    if (n < 0 || n >= count) {
      // Index n is 0-based, but the text counts from 1: with count 4, index 4 gives "serial ports
      // 1 to 4 only".
      Refuse(notices, G::Where(n),
             count == 0 ? std::string("this box has no ") + G::kElementsName
                        : std::string("this box has ") + G::kElementsName + " 1 to " +
                              std::to_string(count) + " only",
             ok);
    } else if (i > 0 && G::IndexOf(list[i - 1]) == n) {
      Refuse(notices, G::Where(n), "given twice", ok);
    }
  }
}

}  // namespace

// Runs three passes: groups of one against the layout, then each list's order and range (this
// sorts the lists), then each element's own rule. Every pass runs even after a refusal.
bool CheckSettings(const SettingsLayout& layout, BoxSettings& s, std::vector<RuleNotice>& notices) {
  bool ok = true;
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if constexpr (!G::kList) CheckPresence<G>(layout, s, notices, ok);
  });
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    if constexpr (G::kList) CheckElements<G>(layout, s, notices, ok);
  });
  ForEachGroup([&](auto group) {
    using G = decltype(group);
    ForEachElement<G>(s, [&](typename G::Settings& element) {
      std::vector<const char*> warnings;
      // The group's rule may change the element. It returns the refusal text, or null when the
      // element is accepted.
      if (const char* refused = G::Check(layout, element, warnings)) {
        Refuse(notices, WhereOf<G>(element), refused, ok);
      }
      // Warnings are added with the flag false and leave `ok` as it is.
      for (const char* w : warnings) notices.push_back({false, WhereOf<G>(element), w});
    });
  });
  return ok;
}

}  // namespace ostrix
