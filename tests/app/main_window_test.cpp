// The main window's controls, properties panel, network upload, restart,
// dispatch and About box, against emulated boxes on loopback.
#include <functional>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/versioninfo.h>
#include <nlohmann/json.hpp>

#include "editors/dmx_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/timecode_editor.h"
#include "editors/ump_endpoint_editor.h"
#include "firmware/upload_wizard.h"
#include "monitors/dmx_monitor.h"
#include "protocol/document/write_history.h"
#include "protocol/wire/address_text.h"
#include "tests/app/main_window_fixture.h"
#include "tests/firmware/test_files.h"
#include "tests/support/bytes.h"

using namespace ostrix;
using namespace ostrix::test;

namespace {
std::string Label(wxStaticText* t) { return std::string(t->GetLabel().utf8_str()); }
std::string Value(wxTextCtrl* t) { return std::string(t->GetValue().utf8_str()); }
}  // namespace

TEST_F(MainWindowTest, StartsWithPresetsAndMirrorsTheStartAddress) {
  EXPECT_EQ(frame->GetTitle(), "Ostrix Editor");
  // The fixture sets the reply time to 0.25 s, and ReplyTime() reports it in milliseconds, so 250
  // here is the same as the 250 entry in the menu test below.
  EXPECT_EQ(frame->ReplyTime(), 250);  // the fixture chose 0.25 s
  // The last octet of the manual address starts at its preset 253, set before any box is added.
  EXPECT_EQ(Value(frame->m_manual[3]), "253");
  // The first three end octets are disabled and the fourth is enabled, so only the last end octet
  // can be typed; the first three follow the start address.
  EXPECT_FALSE(frame->m_end[0]->IsEnabled());
  EXPECT_TRUE(frame->m_end[3]->IsEnabled());
  EXPECT_EQ(Tree().label, "Network");
  EXPECT_TRUE(Tree().children.empty());
  // -1 means no box is selected; the tree holds only its root at this point.
  EXPECT_EQ(frame->SelectedBox(), -1);

  // Typing into a start octet copies the text into the matching end octet, as both octet 0 and
  // octet 2 show here.
  frame->m_start[0]->SetValue("10");
  EXPECT_EQ(Value(frame->m_end[0]), "10");
  frame->m_start[2]->SetValue("7");
  EXPECT_EQ(Value(frame->m_end[2]), "7");
}

// The toolkit's default tree style hides lines on some platforms.
TEST_F(MainWindowTest, TreeHasLinesAtTheRootAndButtons) {
  // Every flag is checked in both directions, so a platform default that hid lines or the root
  // would fail this test.
  EXPECT_FALSE(frame->m_tree->HasFlag(wxTR_NO_LINES));
  EXPECT_TRUE(frame->m_tree->HasFlag(wxTR_LINES_AT_ROOT));
  EXPECT_TRUE(frame->m_tree->HasFlag(wxTR_HAS_BUTTONS));
  EXPECT_FALSE(frame->m_tree->HasFlag(wxTR_HIDE_ROOT));
}

// Each address octet box is at least as wide as the toolkit says three
// digits of its font need, borders and padding included.
TEST_F(MainWindowTest, OctetBoxesHoldThreeDigits) {
  // Each row is an array of four text boxes. Start, end and manual are checked alike.
  for (wxTextCtrl** row : {frame->m_start, frame->m_end, frame->m_manual}) {
    for (int i = 0; i < 4; ++i) {
      // GetSizeFromText("888") gives the width three digits need in this control's font, borders
      // included, so this holds on any theme.
      EXPECT_GE(row[i]->GetSize().x, row[i]->GetSizeFromText("888").x);
      // All four boxes of a row share the width of that row's first box.
      EXPECT_EQ(row[i]->GetSize().x, row[0]->GetSize().x);
    }
  }
  // The window stays at least 748 by 633 with wider octet boxes, and everything still fits inside
  // it.
  ExpectSizeAtLeastAndContentFits(frame, wxSize(748, 633));
}

TEST_F(MainWindowTest, ReplyTimeMenuChecksOneItem) {
  const int times[4] = {250, 500, 1000, 2000};
  // The order 3, 1, 2, 0 moves the check from a different item each time, so a stale check left on
  // any item would show up.
  for (int chosen : {3, 1, 2, 0}) {
    Menu(frame->m_replyTimeItems[chosen]->GetId());
    EXPECT_EQ(frame->ReplyTime(), times[chosen]);
    // Exactly one item is checked after each choice, which is the radio behaviour the menu must
    // keep.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->m_replyTimeItems[i]->IsChecked(), i == chosen);
  }
}

TEST_F(MainWindowTest, InvalidAddressesAreRefused) {
  struct Case {
    const char* octets[4];
    const char* end;
    const char* message;
  } cases[] = {
      {{"127", "0", "0", "255"}, "10", "Invalid value entered for IP address in Start Address"},
      {{"127", "0", "256", "1"}, "10", "Invalid value entered for IP address in Start Address"},
      {{"127", "0", "0", "1"}, "255", "Invalid value entered for IP address in End Address"},
      {{"127", "0", "0", "1"}, "-1", "Invalid value entered for IP address in End Address"},
  };
  // Each case puts the end value only in the last end octet, since the other three mirror the
  // start.
  for (const auto& c : cases) {
    SetOctets(frame->m_start, c.octets[0], c.octets[1], c.octets[2], c.octets[3]);
    frame->m_end[3]->SetValue(c.end);
    // wxTEST_DIALOG runs the click and answers the warning box it expects. A different message,
    // caption or icon fails the test.
    wxTEST_DIALOG(Click(frame->m_scanButton),
                  ExpectMessage(c.message, "IP address error", MessageIcon::Warning));
    // A refused address never starts a scan.
    EXPECT_FALSE(frame->Scanning());
  }
  // The manual address is checked on its own when a box is added. A last octet of 255 is refused
  // there too.
  SetOctets(frame->m_manual, "127", "0", "0", "255");
  wxTEST_DIALOG(Click(frame->m_addBoxButton),
                ExpectMessage("Invalid value entered for IP address in 'Add Ostrix manually'",
                              "IP address error", MessageIcon::Warning));
  // Refusals leave nothing in the log.
  EXPECT_EQ(Log(), "");
}

TEST_F(MainWindowTest, PropertiesOfTheSelectedBox) {
  // Add(180, 1) makes an emulated box on loopback .180 that the tree shows as "DMX Node". Its
  // fields are then set before the boxes start.
  auto& dmx = Add(180, 1);
  dmx.ipAddress = 0x0A000005;
  dmx.gateway = 0x0A0000FE;
  const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0A, 0xBC, 0x01};
  std::copy(mac, mac + 6, dmx.mac);
  dmx.fwMajor = 5;
  dmx.fwMinor = 12;
  Add(181, 4);
  StartBoxes();
  AddBox(180);
  AddBox(181);

  Select(Find("DMX Node @127.0.0.180"));
  EXPECT_EQ(frame->SelectedBox(), 0);
  EXPECT_EQ(Label(frame->m_appTypeValue), "DMX Node");
  // Firmware 5 and 12 are shown as "5.12", and the six MAC bytes as dot-separated upper-case hex
  // pairs.
  EXPECT_EQ(Label(frame->m_firmwareValue), "5.12");
  EXPECT_EQ(Label(frame->m_macValue), "00.50.C2.0A.BC.01");
  EXPECT_EQ(Value(frame->m_address), "10.0.0.5");
  EXPECT_EQ(Value(frame->m_gateway), "10.0.0.254");
  // 61166 is 0xEEEE, the EE EE pair that shows up in the upload bytes of the next test.
  EXPECT_EQ(Value(frame->m_tcpPort), "61166");
  EXPECT_TRUE(frame->m_tcpPort->IsEnabled());

  // For this box the TCP, TCP mirror and UDP port boxes read "N/A" and are disabled instead of
  // showing numbers.
  Select(Find("Timecode Node Setup"));  // CPU node of a UDP-configured box
  EXPECT_EQ(frame->SelectedBox(), 1);
  EXPECT_EQ(Label(frame->m_appTypeValue), "Timecode Node");
  for (wxTextCtrl* port : {frame->m_tcpPort, frame->m_tcpMirrorPort, frame->m_udpPort}) {
    EXPECT_EQ(Value(port), "N/A");
    EXPECT_FALSE(port->IsEnabled());
  }

  const std::string address = Value(frame->m_address);
  // Selecting the root clears the selection. The read-only labels and port texts are blanked, but
  // the editable address text and the ports' enabled state are left as they were.
  Select(frame->m_tree->GetRootItem());
  EXPECT_EQ(frame->SelectedBox(), -1);
  EXPECT_EQ(Label(frame->m_appTypeValue), "");
  EXPECT_EQ(Label(frame->m_macValue), "");
  EXPECT_EQ(Value(frame->m_tcpPort), "");
  EXPECT_EQ(Value(frame->m_address), address);  // kept
  EXPECT_FALSE(frame->m_tcpPort->IsEnabled());  // enabled state kept too
}

TEST_F(MainWindowTest, UploadNetworkParametersOverTcp) {
  Add(182, 1);
  StartBoxes();
  // With no box selected, Upload only shows this notice and sends nothing.
  wxTEST_DIALOG(Click(frame->m_uploadButton),
                ExpectMessage("Select first a Ostrix in tree display", "No Ostrix selected",
                              MessageIcon::Information));
  AddBox(182);
  Select(Find("DMX Node @127.0.0.182"));
  frame->m_address->SetValue("10.1.2.3");
  frame->m_mask->SetValue("255.255.255.0");
  frame->m_gateway->SetValue("10.1.2.254");
  frame->m_tcpPort->SetValue("61166");
  // Non-numeric port text is taken as 0, which becomes the 00 00 pair in the request.
  frame->m_tcpMirrorPort->SetValue("abc");  // reads as 0
  // Leading blanks and trailing junk are accepted: " 5004x" reads as 5004, 0x138C.
  frame->m_udpPort->SetValue(" 5004x");
  // Clearing first leaves only the upload's own request to count.
  emulator.ClearRequests();
  wxTEST_DIALOG(Click(frame->m_uploadButton),
                ExpectMessage("Network parameters have been uploaded in the Ostrix.\nNew values "
                              "will be taken into acount after reset",
                              "Parameter upload", MessageIcon::Information));
  auto requests = emulator.RequestsTo(Loopback(182));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].transport, sim::Transport::Tcp);
  // Traced: 10, then the address 0A 01 02 03, the mask FF FF FF 00 and the gateway 0A 01 02 FE,
  // then the ports as big-endian pairs EE EE (61166), 00 00 (0) and 13 8C (5004), then a final 03.
  EXPECT_TRUE(SameBytes(Hex("10 0A 01 02 03 FF FF FF 00 0A 01 02 FE EE EE 00 00 13 8C 03"),
                        requests[0].bytes));
}

// The box is UDP-configured but found over TCP. Its upload goes over UDP and carries the ports
// stored on the box, not the port boxes' text.
TEST_F(MainWindowTest, UploadOfAUdpConfiguredBoxSendsTheStoredPorts) {
  auto& midi = Add(183, 2);
  midi.tcpPort = 1000;
  midi.tcpMirrorPort = 1001;
  midi.udpPort = 1002;
  StartBoxes();
  AddBox(183);  // found over TCP
  Select(Find("MIDI Node (UDP) @127.0.0.183"));
  frame->m_address->SetValue("10.0.0.9");
  emulator.ClearRequests();
  wxTEST_DIALOG(Click(frame->m_uploadButton),
                ExpectMessage("Network parameters have been uploaded in the Ostrix.\nNew values "
                              "will be taken into acount after reset",
                              "Parameter upload", MessageIcon::Information));
  auto requests = emulator.RequestsTo(Loopback(183));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].transport, sim::Transport::Udp);
  // The request is sent from local port 5004.
  EXPECT_EQ(requests[0].localPort, 5004);
  ASSERT_EQ(requests[0].bytes.size(), 24u);
  // The last seven of the 24 bytes are the stored ports 1000, 1001 and 1002 as 03E8 03E9 03EA,
  // then 09, which matches the last octet of the new address 10.0.0.9.
  EXPECT_TRUE(SameBytes(Hex("03 E8 03 E9 03 EA 09"),
                        Bytes(requests[0].bytes.begin() + 17, requests[0].bytes.end())));
}

TEST_F(MainWindowTest, RefusedNetworkValues) {
  Add(184, 1);
  StartBoxes();
  AddBox(184);
  Select(Find("DMX Node @127.0.0.184"));
  struct Case {
    wxTextCtrl* box;
    const char* text;
    const char* message;
  } cases[] = {
      {frame->m_address, "255.255.255.255", "Invalid value for IP address"},
      {frame->m_mask, "1.2.3.4.5", "Invalid value for subnet mask"},
      {frame->m_gateway, "gateway", "Invalid value for gateway address"},
      {frame->m_tcpPort, "70000", "Invalid value for TCP port"},
      {frame->m_udpPort, "-1", "Invalid value for UDP port"},
      {frame->m_tcpMirrorPort, "65536", "Invalid value for TCP Mirror port"},
  };
  emulator.ClearRequests();
  for (const auto& c : cases) {
    // Reselecting refills the form from the record before each case, so only one field is bad at a
    // time, and the address is set to a valid 10.9.9.9.
    Select(Find("DMX Node @127.0.0.184"));
    frame->m_address->SetValue("10.9.9.9");
    c.box->SetValue(c.text);
    // Each bad field gets its own error box, naming the field, and stops the upload.
    wxTEST_DIALOG(Click(frame->m_uploadButton),
                  ExpectMessage(c.message, "Error", MessageIcon::Error));
  }
  // No refusal reaches the box.
  EXPECT_TRUE(emulator.RequestsTo(Loopback(184)).empty());
  // Values validated before the refusal stay in the record.
  BoxRecord r;
  ASSERT_TRUE(BoxTableGet(0, r));
  // 0x0A090909 is 10.9.9.9. Fields are stored as they pass validation, so the address is kept even
  // when a later field is refused.
  EXPECT_EQ(r.ipAddress, 0x0A090909u);
}

TEST_F(MainWindowTest, UploadToABoxThatDoesNotAcknowledge) {
  // Fault key 0x10 is the first byte of the upload request above, so this box never answers the
  // upload and the error box follows.
  Add(185, 1).faults[0x10] = {sim::FaultKind::NoAnswer, 0};
  StartBoxes();
  AddBox(185);
  Select(Find("DMX Node @127.0.0.185"));
  wxTEST_DIALOG(Click(frame->m_uploadButton),
                ExpectMessage("An error occured while writing network parameters in the Ostrix",
                              "Network parameters not transferred", MessageIcon::Error));
}

// With history on (the window's default), an editor's Upload over TCP, one
// over UDP (MIDI family) and the network upload each leave one entry of
// their box: the groups written, the values read before (changed on the box
// after the editor filled its form) and those written, and the result.
TEST_F(MainWindowTest, UploadsWithHistoryLeaveOneEntryOfTheBox) {
  using Json = nlohmann::ordered_json;
  Add(175, 1);
  Add(176, 2);
  Add(177, 1);
  StartBoxes();
  // Each box is added once, so each history file starts empty and holds only the entry of its own
  // case.
  for (int n : {175, 176, 177}) AddBox(n);
  struct Case {
    int n;
    const char* box;
    const char* node;     // the editor's node under the box; none: the network upload
    EditorChoice editor;  // unused for the network upload
    std::function<void(sim::BoxState&)> change;
    const char* group;
    const char *before, *written;  // where the value changed is in the entry
    Json valueBefore, valueWritten;
  };
  // clang-format off
  const Case cases[] = {
      {175, "DMX Node @127.0.0.175", "DMX Node Setup", EditorChoice::DMX,
       [](sim::BoxState& b) { b.universeOut = 7; }, "dmx",
       "/parameters/dmx/universeOut", "/history/written/parameters/dmx/universeOut", 7, 1},
      {176, "MIDI Node (UDP) @127.0.0.176", "MIDI Node Setup", EditorChoice::MIDIUDP,
       [](sim::BoxState& b) { b.udpConfig[5] = 0x12; b.udpConfig[6] = 0; }, "midi",
       "/parameters/midiDevice/controlPort", "/history/written/parameters/midiDevice/controlPort",
       4608, 5004},
      {177, "DMX Node @127.0.0.177", nullptr, EditorChoice::Nothing, nullptr, "network",
       "/box/network/ip", "/history/written/network/ip", "127.0.0.177", "192.0.2.9"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Failures are labelled with the box name of the case.
    SCOPED_TRACE(c.box);
    const wxTreeItemId box = Find(c.box);
    ASSERT_TRUE(box.IsOk());
    if (c.node) {
      // The editor's form holds the values read now, and the change that follows happens on the
      // box afterwards. The entry's "before" value must therefore come from a fresh read made at
      // upload time.
      Activate(Find(c.node, box));  // opens the editor, which reads the box
      // For the MIDI case, bytes 0x12 and 0x00 make controlPort 0x1200 = 4608, the expected before
      // value, while the editor writes back the 5004 it showed.
      ASSERT_TRUE(emulator.WithBox(Loopback(c.n), c.change));
      // The Upload button is found by its label inside that editor's window.
      wxWindow* upload = wxWindow::FindWindowByLabel("Upload", frame->Editor(c.editor));
      ASSERT_NE(upload, nullptr);
      // Any message box is accepted with OK here; its text is not checked.
      wxTEST_DIALOG(Click(dynamic_cast<wxButton*>(upload)),
                    wxExpectModal<wxMessageDialog>(wxID_OK));
    } else {
      Select(box);
      frame->m_address->SetValue("192.0.2.9");
      wxTEST_DIALOG(Click(frame->m_uploadButton),
                    ExpectMessage("Network parameters have been uploaded in the Ostrix.\nNew "
                                  "values will be taken into acount after reset",
                                  "Parameter upload", MessageIcon::Information));
    }
    BoxRecord r;
    // The selected box's record gives the MAC that names its history, and its probed address
    // confirms it is the box of this case.
    ASSERT_TRUE(BoxTableGet(frame->SelectedBox(), r));
    ASSERT_EQ(r.probedAddress, Loopback(c.n));
    std::vector<std::string> skipped;
    // Entries that cannot be read are listed in skipped, and none are expected.
    const std::vector<HistoryEntry> entries = LoadHistory(MacText(r.mac), skipped);
    EXPECT_TRUE(skipped.empty());
    ASSERT_EQ(entries.size(), 1u);
    const Json& entry = entries[0].document;
    EXPECT_EQ(entry["history"]["groups"], Json::array({c.group}));
    // JSON pointers pick the value before and the value written. On a mismatch the whole entry is
    // printed.
    EXPECT_EQ(entry.at(Json::json_pointer(c.before)), c.valueBefore) << entry.dump(1);
    EXPECT_EQ(entry.at(Json::json_pointer(c.written)), c.valueWritten) << entry.dump(1);
    EXPECT_EQ(entry["history"]["result"], "written");
    EXPECT_EQ(entry["history"]["reason"], "");
  }
}

TEST_F(MainWindowTest, RestartFollowsTheTransportTheBoxWasFoundWith) {
  // Type 2 is UDP-configured, but this box is found over TCP. Restart uses the transport of
  // discovery, not the configured one.
  Add(186, 2);              // UDP-configured, but found over TCP
  Add(187, 4).tcp = false;  // found over UDP
  // This box never answers command 0x84, so its restart fails with a warning.
  Add(188, 1).faults[0x84] = {sim::FaultKind::NoAnswer, 0};
  StartBoxes();
  // Restart with nothing selected only warns.
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage("Please select first the Ostrix to restart...",
                              "Can not restart the Ostrix", MessageIcon::Warning));
  for (int n : {186, 187, 188}) AddBox(n);
  // Clearing makes at(0) below the restart request itself.
  emulator.ClearRequests();
  const char* success = "The Ostrix has been restarted successfully.";
  Select(Find("MIDI Node (UDP) @127.0.0.186"));
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage(success, "Information", MessageIcon::Information));
  EXPECT_EQ(emulator.RequestsTo(Loopback(186)).at(0).transport, sim::Transport::Tcp);
  Select(Find("Timecode Node @127.0.0.187"));
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage(success, "Information", MessageIcon::Information));
  EXPECT_EQ(emulator.RequestsTo(Loopback(187)).at(0).transport, sim::Transport::Udp);
  Select(Find("DMX Node @127.0.0.188"));
  wxTEST_DIALOG(Click(frame->m_restartButton),
                ExpectMessage("The Ostrix can not be restarted!", "Warning", MessageIcon::Warning));
}

TEST_F(MainWindowTest, ActivationOpensTheEditorOrSaysWhyNot) {
  Add(190, 1);
  Add(191, 9);
  Add(192, 21);
  Add(193, 17);
  Add(194, 6);
  StartBoxes();
  for (int n = 190; n <= 194; ++n) AddBox(n);

  // The editors are made when first opened, once.
  EXPECT_EQ(frame->Editor(EditorChoice::DMX), nullptr);
  Activate(Find("DMX Node Setup"));
  ASSERT_NE(frame->Editor(EditorChoice::DMX), nullptr);
  EXPECT_TRUE(frame->Editor(EditorChoice::DMX)->IsShown());
  auto* const dmx = frame->Editor(EditorChoice::DMX);
  // Opening the DMX editor makes its last request to the box the single byte 41.
  EXPECT_TRUE(SameBytes(Hex("41"), emulator.RequestsTo(Loopback(190)).back().bytes));

  const wxTreeItemId midiRack = Find("I/O Rack 3 - MIDI mode @127.0.0.191");
  // Child 0 of a box is its CPU node. This CPU has no editor, and neither does its element 1
  // below.
  wxTEST_DIALOG(Activate(Child(midiRack, 0)),
                ExpectMessage("Editor not available for this Ostrix CPU", "Information",
                              MessageIcon::Information));
  wxTEST_DIALOG(Activate(Child(Child(midiRack, 0), 1)),
                ExpectMessage("Editor not available for this Ostrix element", "Information",
                              MessageIcon::Information));
  const wxTreeItemId modbus = Find("I/O Rack 3 - Modbus mode @127.0.0.192");
  // Neither the Modbus rack's CPU nor its first element shows any message when activated.
  Activate(Child(modbus, 0));  // nothing, no message
  Activate(Child(Child(modbus, 0), 0));
  wxTEST_DIALOG(Activate(Child(Find("Relay Node 4 @127.0.0.193"), 0)),
                ExpectMessage("Editor not available for this Ostrix CPU", "Information",
                              MessageIcon::Information));

  // Activating again reuses the same editor window instead of making a new one.
  Activate(Find("DMX Node Setup"));
  EXPECT_EQ(frame->Editor(EditorChoice::DMX), dmx);

  // A slot node opens the slot editor with its position under the CPU.
  emulator.ClearRequests();
  const wxTreeItemId rack = Find("I/O Rack 8 - OX mode @127.0.0.194");
  Activate(Child(Child(rack, 0), 3));
  EXPECT_EQ(frame->SelectedElement(), 3);
  // The slot's position under the CPU, 3, is both the selected element and the second byte of the
  // slot editor's read request, 31 03.
  EXPECT_TRUE(SameBytes(Hex("31 03"), emulator.RequestsTo(Loopback(194)).back().bytes));

  // The box node shows its properties.
  Activate(rack);
  EXPECT_EQ(Label(frame->m_appTypeValue), "I/O Rack 8 - OX mode");
}

TEST_F(MainWindowTest, MonitorDecisions) {
  Add(195, 5);
  Add(196, 4);
  auto& rack = Add(197, 6);
  // Slot 1 of the rack gets module byte 0xC0, which the monitor refuses further down.
  rack.modules[1][0] = 0xC0;
  StartBoxes();
  for (int n : {195, 196, 197}) AddBox(n);

  // Selecting a CPU node is refused with a hint to pick a card slot.
  Select(Child(Find("I/O Rack 3 - OX mode @127.0.0.195"), 0));
  emulator.ClearRequests();
  wxTEST_DIALOG(Click(frame->m_monitorButton),
                ExpectMessage("Monitoring is only possible on I/O card\nSelect a card slot to "
                              "monitor",
                              "Nothing to monitor", MessageIcon::Information));
  Select(Find("Timecode Node @127.0.0.196"));
  wxTEST_DIALOG(Click(frame->m_monitorButton),
                ExpectMessage("Monitoring function not available for this module or slot",
                              "Not supported", MessageIcon::Information));
  // Neither refusal sends anything to a box.
  EXPECT_TRUE(emulator.Requests().empty());

  Select(Child(Child(Find("I/O Rack 8 - OX mode @127.0.0.197"), 0), 1));
  wxTEST_DIALOG(Click(frame->m_monitorButton),
                ExpectMessage("Monitoring is not possible on this type of I/O module",
                              "Information", MessageIcon::Information));
}

namespace {
// Runs the DMX monitor's modal loop for a while, so the main window's timer
// polls it, then ends it.
class RunDmxMonitor : public wxExpectModalBase<CDMXMonitorDlg, RunDmxMonitor> {
 public:
  // The emulator is only pointed to. The test's emulator outlives the dialog.
  explicit RunDmxMonitor(sim::Emulator* e) : emulator_(e) {}

 protected:
  int OnInvoked(CDMXMonitorDlg*) const override {
    // Events are pumped so the main window's timer can send its polls. After 3 requests, or 3000
    // ms, the monitor is cancelled.
    EXPECT_TRUE(PumpUntil([&] { return emulator_->Requests().size() >= 3; }, 3000));
    return wxID_CANCEL;
  }

 private:
  sim::Emulator* emulator_;
};
}  // namespace

TEST_F(MainWindowTest, MonitorOfADmxBoxIsPolledByTheTimer) {
  Add(198, 1);
  StartBoxes();
  AddBox(198);
  Select(Find("DMX Node @127.0.0.198"));
  emulator.ClearRequests();
  wxTEST_DIALOG(Click(frame->m_monitorButton), RunDmxMonitor(&emulator));
  auto requests = emulator.RequestsTo(Loopback(198));
  ASSERT_GE(requests.size(), 3u);
  // The monitor's first poll is 3C 00.
  EXPECT_TRUE(SameBytes(Hex("3C 00"), requests[0].bytes));
  // Closing the monitor clears the window's pointer to it.
  EXPECT_EQ(frame->dmxMonitor, nullptr);
}

TEST_F(MainWindowTest, AboutNamesTheWxWidgetsVersionInUse) {
  // The version comes from the library loaded at run time, so the About text follows the wxWidgets
  // actually in use.
  const wxVersionInfo wx = wxGetLibraryVersionInfo();
  const wxString text = wxString::Format(
      "Ostrix Editor V15.2\nWritten by the Ostrix Editor team\n\nWARNING : use only with CPU V4 "
      "/ CPU V5 Ostrix models\nFor V3 CPU models, please use Editor V13\n\nOstrix Editor uses "
      "wxWidgets V%d.%d.%d framework",
      wx.GetMajor(), wx.GetMinor(), wx.GetMicro());
  wxTEST_DIALOG(Menu(ID_MENU_ABOUT),
                ExpectMessage(text, "About Ostrix Editor", MessageIcon::Information));
}

namespace {
// The question before closing ends a running firmware transfer, answered
// with `answer`.
class ExpectTransferQuestion : public wxExpectModalBase<wxMessageDialog, ExpectTransferQuestion> {
 public:
  explicit ExpectTransferQuestion(int answer) : answer_(answer) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(),
              "A firmware transfer is still running. Stopping it now can leave the Ostrix with a "
              "half-written firmware that no longer starts.\n\nExit anyway?");
    EXPECT_EQ(dialog->GetCaption(), "Firmware transfer running");
    // Only the button and icon bits are compared: a Yes/No question with nothing else.
    EXPECT_EQ(dialog->GetMessageDialogStyle() & (wxOK | wxYES_NO | wxCANCEL | wxICON_MASK),
              wxYES_NO | wxICON_QUESTION);
    // No is the default button, so pressing Enter does not end the transfer.
    EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxNO_DEFAULT);
    return answer_;
  }

 private:
  int answer_;
};
}  // namespace

// A half-written firmware can leave a box unusable: while a transfer runs,
// closing the program asks first, and "Firmware uploader" shows the wizard
// that transfers instead of replacing it.
TEST_F(MainWindowTest, ARunningFirmwareTransferIsNeverEndedSilently) {
  sim::BootLoaderConfig bootLoader;
  // A boot loader is emulated at Loopback10(253) on port 61170, and the window is pointed at it.
  bootLoader.address = Loopback10(253);
  bootLoader.port = 61170;
  ASSERT_TRUE(emulator.AddBootLoader(bootLoader));
  StartBoxes();
  frame->SetBootLoader(bootLoader.address, bootLoader.port);
  Menu(ID_MENU_FIRMWARE_UPLOADER);
  CUploadWizardFrame* wizard = frame->Wizard();
  ASSERT_NE(wizard, nullptr);
  wizard->Link().SetTiming(250, 20);
  // Three Next clicks reach step 3. The fourth opens the file chooser, answered with the image
  // path, and the transfer starts at step 4.
  for (int page = 0; page < 3; ++page) Click(wizard->NextButton());
  ASSERT_EQ(wizard->WizardStep(), 3);
  test::ScratchFolder folder;
  // The image is 131072 bytes. At 512 ticks that is 256 bytes per block.
  const wxString path = wxString::FromUTF8(folder.Write("fw.ox5", test::Pattern(131072)));
  wxTEST_DIALOG(Click(wizard->NextButton()), wxExpectModal<wxFileDialog>(path));
  ASSERT_EQ(wizard->WizardStep(), 4);
  // The timer sends a block per tick: 512 ticks in all.
  auto sending = [&] {
    const int32_t offset = wizard->Image().nextOffset;
    return PumpUntil([&] { return wizard->Image().nextOffset > offset; }, 2000);
  };
  ASSERT_TRUE(sending());

  // "No" keeps the program and the transfer.
  wxTEST_DIALOG(Menu(ID_MENU_EXIT), ExpectTransferQuestion(wxID_NO));
  wxTEST_DIALOG(frame->Close(), ExpectTransferQuestion(wxID_NO));
  EXPECT_FALSE(frame->IsBeingDeleted());
  EXPECT_TRUE(sending());

  // Closing the wizard only hides it. The menu item brings back the same wizard, still at step 4.
  wizard->Close();  // hides it
  EXPECT_FALSE(wizard->IsShown());
  Menu(ID_MENU_FIRMWARE_UPLOADER);
  EXPECT_EQ(frame->Wizard(), wizard);
  EXPECT_TRUE(wizard->IsShown());
  EXPECT_EQ(wizard->WizardStep(), 4);
  EXPECT_TRUE(sending());

  // A close that cannot be refused hides the wizard too: it lives on and
  // the timer goes on stepping it.
  wizard->Close(true);
  Pump(50);
  ASSERT_NE(wxTopLevelWindows.Find(wizard), nullptr);
  EXPECT_FALSE(wizard->IsShown());
  EXPECT_TRUE(sending());

  // "Yes" closes; the box is never told to start a half-written image.
  wxTEST_DIALOG(Menu(ID_MENU_EXIT), ExpectTransferQuestion(wxID_YES));
  // The window is kept in closed to check its deletion, and frame is cleared because it would
  // dangle after the pump.
  wxWindow* closed = frame;
  frame = nullptr;
  Pump(50);
  EXPECT_EQ(wxTopLevelWindows.Find(closed), nullptr);
  // Fewer than 512 blocks arrived, so the transfer ended before the image was complete, and the
  // boot loader never got the start.
  EXPECT_LT(emulator.BootLoader().blocks.size(), 512u);
  EXPECT_FALSE(emulator.BootLoader().started);
}
