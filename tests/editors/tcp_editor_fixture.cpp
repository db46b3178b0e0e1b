/*
 * Test helpers built around one process-wide emulator. FreshBox resets or adds a TCP-only box,
 * then clears its faults and all recorded requests, so Sent sees only what the test itself caused.
 * SetCheck and FormSnapshot work on any wx window.
 */
#include "tests/editors/tcp_editor_fixture.h"

#include <memory>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace ostrix::test {

sim::Emulator& Emulator() {
  // Created and started on the first call only, and never deleted, so it lives for the whole test
  // run.
  static sim::Emulator* emulator = [] {
    auto* e = new sim::Emulator;
    e->Start();
    return e;
  }();
  return *emulator;
}

uint32_t FreshBox(uint8_t n, uint8_t type, const std::function<void(sim::BoxState&)>& change) {
  const uint32_t address = Loopback(n);
  sim::BoxState box = sim::MakeBox(address, type);
  box.udp5004 = false;
  box.udpLegacy = false;
  box.animate = false;
  if (change) change(box);
  sim::Emulator& emulator = Emulator();
  // WithBox fails when no box is at the address, and the box is then added. A failed add is a
  // non-fatal expectation, and the address is still returned.
  if (!emulator.WithBox(address, [&](sim::BoxState& state) { state = box; })) {
    EXPECT_TRUE(emulator.AddBox(box)) << "cannot serve 127.0.0." << int(n);
  }
  emulator.ClearFaults(address);
  emulator.ClearRequests();
  return address;
}

std::vector<Bytes> Sent(uint32_t address) {
  std::vector<Bytes> out;
  for (const sim::Request& r : Emulator().RequestsTo(address))
    if (r.transport == sim::Transport::Tcp) out.push_back(r.bytes);
  return out;
}

void SetCheck(wxCheckBox* box, bool ticked) {
  box->SetValue(ticked);
  // SetValue alone raises no event, so the click's event is built and processed to make the
  // handler run.
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(ticked ? 1 : 0);
  box->GetEventHandler()->ProcessEvent(event);
}

std::string FormSnapshot(wxWindow* window) {
  std::string out;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
      out +=
          "[" + std::string(text->GetValue().utf8_str()) + (text->IsEnabled() ? "" : " off") + "]";
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(child)) {
      out += radio->GetValue() ? "(*)" : "( )";
    } else if (auto* check = dynamic_cast<wxCheckBox*>(child)) {
      out += check->GetValue() ? "[x]" : "[ ]";
    } else if (auto* choice = dynamic_cast<wxChoice*>(child)) {
      out += "<" + std::to_string(choice->GetSelection()) + ">";
    }
    // Depth first: a child's entry comes before its descendants'. For example, a disabled text
    // control holding 5 gives "[5 off]".
    out += FormSnapshot(child);
  }
  return out;
}

}  // namespace ostrix::test
