/*
 * Drives the main window on top of its generated layout. It builds the tree of boxes from the
 * shared box table, runs the slow and fast network scans, opens editors and monitors for the
 * selected node, writes network settings, restarts boxes and starts the firmware wizard. One 100
 * ms timer, started and stopped by KeepTimer as work begins or ends, collects fast-scan outcomes,
 * forwards scan log lines, steps the transfer and polls open monitors. Tree events set the
 * selected box and element that the actions use. The close handler saves choices and stops every
 * thread before Destroy.
 */
#include "app/main_frame.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/versioninfo.h>

#include "app/backup_window.h"
#include "app/dispatch.h"
#include "app/language_menu.h"
#include "app/tree_items.h"
#include "app/venue_window.h"
#include "protocol/commands/box_table.h"
#include "protocol/commands/network_change.h"
#include "protocol/commands/write_record.h"
#include "protocol/model/app_types.h"
#include "protocol/net/local_interface.h"
#include "protocol/net/transport.h"
#include "protocol/version.h"
#include "protocol/wire/results.h"
#include "ui/input_rules.h"
#include "ui/message_box.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

#include "resources/app_icon.xpm"
#include "resources/app_icon_sizes.xpm"
#include "resources/tree_images.xpm"
#include "resources/tree_images_hidpi.xpm"

#include "firmware/upload_wizard.h"
#include "monitors/aio_monitor.h"
#include "monitors/dio_monitor.h"
#include "monitors/dmx_monitor.h"

namespace ostrix {

namespace {

// "address:port" of the boot loader, for trying an upload against the box
// emulator; anything unreadable keeps the default.
void ReadBootLoaderEndpoint(uint32_t& address, uint16_t& port) {
  // When the variable is unset, both the address and the port keep the values they came in with.
  const char* value = std::getenv("OSTRIX_BOOTLOADER");
  if (!value) return;
  std::string text(value);
  // A port is read only when there is a colon; a host that does not parse leaves both values
  // unchanged, while a bad port leaves only the port unchanged.
  std::string host = text.substr(0, text.find(':'));
  uint32_t parsed = 0;
  if (!ParseDottedAddress(host, parsed)) return;
  address = parsed;
  if (text.find(':') != std::string::npos) {
    int p = ReadDecimalNumber(text.substr(text.find(':') + 1));
    // Only 1 to 65535 is taken as a port.
    if (p > 0 && p <= 65535) port = static_cast<uint16_t>(p);
  }
}

// Asked before the program ends a running firmware transfer; true for "Yes".
// Above every window, the wizard (which stays on top) included.
bool ConfirmEndingTransfer(wxWindow* parent) {
  // wxNO_DEFAULT makes No the default button, so pressing Enter keeps the transfer running.
  wxMessageDialog question(parent, _(kEndTransferQuestion), _(kEndTransferCaption),
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxSTAY_ON_TOP);
  return question.ShowModal() == wxID_YES;
}

std::vector<wxRect> DisplayAreas() {
  std::vector<wxRect> areas;
  // The geometry of each connected display, passed to ReadWindowRect to check a saved window
  // rectangle.
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) areas.push_back(wxDisplay(i).GetGeometry());
  return areas;
}

void ReadOctetBoxes(wxTextCtrl* const (&boxes)[4], std::string (&octets)[4]) {
  for (int i = 0; i < 4; ++i) octets[i] = Narrow(boxes[i]->GetValue());
}

// The dotted address of four octet boxes, when they hold one.
void SaveOctetBoxes(wxConfigBase& config, const char* key, wxTextCtrl* const (&boxes)[4]) {
  std::string octets[4], dotted;
  ReadOctetBoxes(boxes, octets);
  // Nothing is written when the boxes do not form an address, so the value stored earlier stays.
  if (OctetsAddress(octets, dotted)) config.Write(key, wxString(dotted));
}

void RestoreOctetBoxes(wxConfigBase& config, const char* key, wxTextCtrl* const (&boxes)[4]) {
  std::string octets[4];
  // A missing or unreadable setting leaves the boxes as the layout filled them.
  if (!ReadOctets(config, key, octets)) return;
  for (int i = 0; i < 4; ++i) boxes[i]->SetValue(octets[i]);
}

}  // namespace

// Only marked for translation; the code that shows these texts translates them with _().
const char* const kEndTransferQuestion = wxTRANSLATE(
    "A firmware transfer is still running. Stopping it now can leave the Ostrix with a "
    "half-written firmware that no longer starts.\n\nExit anyway?");
const char* const kEndTransferCaption = wxTRANSLATE("Firmware transfer running");

namespace {

// The tree's images in image-list order, each at 1x, 1.5x and 2x: the window
// takes the size that fits the display's scale.
wxVector<wxBitmapBundle> TreeImages() {
  // clang-format off
  const char* const* const xpms[][3] = {
      {tree_box_xpm,          tree_box_24_xpm,          tree_box_32_xpm},
      {tree_midi_xpm,         tree_midi_24_xpm,         tree_midi_32_xpm},
      {tree_dmx_xpm,          tree_dmx_24_xpm,          tree_dmx_32_xpm},
      {tree_serial_xpm,       tree_serial_24_xpm,       tree_serial_32_xpm},
      {tree_tcpudp_xpm,       tree_tcpudp_24_xpm,       tree_tcpudp_32_xpm},
      {tree_empty_slot_xpm,   tree_empty_slot_24_xpm,   tree_empty_slot_32_xpm},
      {tree_digital_in_xpm,   tree_digital_in_24_xpm,   tree_digital_in_32_xpm},
      {tree_digital_out_xpm,  tree_digital_out_24_xpm,  tree_digital_out_32_xpm},
      {tree_analog_in_xpm,    tree_analog_in_24_xpm,    tree_analog_in_32_xpm},
      {tree_analog_out_xpm,   tree_analog_out_24_xpm,   tree_analog_out_32_xpm},
      {tree_network_xpm,      tree_network_24_xpm,      tree_network_32_xpm}};
  // clang-format on
  wxVector<wxBitmapBundle> bundles;
  // Each row becomes one bundle at three scales, and the row order gives the image indices, such
  // as kImageNetwork, used when items are appended.
  for (const auto& sizes : xpms) {
    wxVector<wxBitmap> bitmaps;
    for (const char* const* xpm : sizes) bitmaps.push_back(wxBitmap(xpm));
    bundles.push_back(wxBitmapBundle::FromBitmaps(bitmaps));
  }
  return bundles;
}

}  // namespace

COXEditorBaseFrame::COXEditorBaseFrame(wxWindow* parent) : COXEditorBaseEditFrame(parent) {
  // The environment can override the boot loader's defaults before the wizard first uses them.
  ReadBootLoaderEndpoint(bootAddress, bootPort);
  wxIconBundle icons;  // the system takes the size it shows
  for (const char* const* xpm : {ostrix_editor_16_xpm, ostrix_editor_24_xpm, ostrix_editor_32_xpm,
                                 ostrix_editor_48_xpm, ostrix_editor_64_xpm, ostrix_editor_xpm}) {
    icons.AddIcon(wxIcon(xpm));
  }
  SetIcons(icons);

  m_tree->SetImages(TreeImages());
  // FillTree adds the root again after every rebuild and resets rootItem there.
  rootItem = m_tree->AddRoot(_("Network"), kImageNetwork);

  wxMenu* network = GetMenuBar()->GetMenu(GetMenuBar()->FindMenu(_("Network")));
  // Inserted before the Network menu's last item, so that item stays last; the Interface submenu
  // is inserted the same way.
  wxMenuItem* fast = network->Insert(network->GetMenuItemCount() - 1, wxID_ANY, _("Fast scan"));
  fastScanMenuId = fast->GetId();
  Bind(wxEVT_MENU, &COXEditorBaseFrame::OnFastScan, this, fastScanMenuId);
  BuildInterfaceMenu(network);
  // The three scan texts are translated here on the GUI thread and handed to the scan as UTF-8
  // format strings, with %s standing for the address.
  scan.SetTexts({Utf8(_("Trying to connect to Ostrix %s...\n")), Utf8(_("Ostrix at %s found\n")),
                 Utf8(_("Ostrix not found!\n"))});
  // A line from the socket layer (any thread) goes to the log.
  SetInterfaceLog([this](const std::string& line) {
    // CallAfter queues the append on the GUI thread; the destructor removes this callback before
    // the frame goes.
    CallAfter([this, line] { m_log->AppendText(FromUtf8((line + "\n").c_str())); });
  });
  AddBackupMenuItems();
  AddVenueMenuItems();
  AddHistoryMenuItem();
  AddLanguageMenuItem(this);
  // Must come after BuildInterfaceMenu, because it searches the menuInterfaces list that
  // BuildInterfaceMenu fills.
  RestoreChoices();
  AddBoxTableMenuItems();
}

// --- Network interface ------------------------------------------------------

void COXEditorBaseFrame::BuildInterfaceMenu(wxMenu* network) {
  auto* menu = new wxMenu;
  // Menu position 0 is Automatic; position i > 0 maps to menuInterfaces[i - 1], which
  // ChooseInterface relies on.
  interfaceMenuIds.push_back(menu->AppendRadioItem(wxID_ANY, _("Automatic"))->GetId());
  for (const NetInterface& net : ListInterfaces()) {
    // Interfaces that are down get no item, so a saved choice of one falls back to Automatic.
    if (!net.up) continue;
    menuInterfaces.push_back(net);
    interfaceMenuIds.push_back(
        menu->AppendRadioItem(wxID_ANY, FromUtf8(InterfaceLabel(net).c_str()))->GetId());
  }
  network->Insert(network->GetMenuItemCount() - 1, wxID_ANY, _("Interface"), menu);
  for (int id : interfaceMenuIds) Bind(wxEVT_MENU, &COXEditorBaseFrame::OnInterface, this, id);
  ChooseInterface(0, false);  // the window starts under Automatic
}

void COXEditorBaseFrame::OnInterface(wxCommandEvent& event) {
  for (size_t i = 0; i < interfaceMenuIds.size(); ++i) {
    // Ids are matched by position; only a click from the user fills in the scan addresses.
    if (interfaceMenuIds[i] == event.GetId()) ChooseInterface(i, true);
  }
}

void COXEditorBaseFrame::ChooseInterface(size_t index, bool fillAddresses) {
  GetMenuBar()->Check(interfaceMenuIds.at(index), true);
  if (index == 0) {
    // Automatic: a default LocalInterface, and chosenInterface cleared, so SaveChoices stores
    // Automatic.
    ChooseLocalInterface(LocalInterface{});
    chosenInterface.clear();
    return;
  }
  const NetInterface& net = menuInterfaces.at(index - 1);
  ChooseLocalInterface(LocalInterfaceOf(net));
  chosenInterface = net.name;
  if (!fillAddresses) return;
  // Writes the subnet's range into the start and end boxes, one octet per box, most significant
  // first: shift 24 gives the first octet and shift 0 the last. ChangeValue sends no text event,
  // so the mirroring handlers of the start boxes do not overwrite the end boxes.
  const ScanRange range = SubnetScanRange(net.address, net.mask);
  for (int i = 0; i < 4; ++i) {
    const int shift = 24 - 8 * i;
    m_start[i]->ChangeValue(wxString::Format("%u", (range.first >> shift) & 0xFF));
    m_end[i]->ChangeValue(wxString::Format("%u", (range.last >> shift) & 0xFF));
    // Only the first three octets of "Add Ostrix manually" are filled in; the fourth is left to
    // the user.
    if (i < 3) m_manual[i]->ChangeValue(wxString::Format("%u", (net.address >> shift) & 0xFF));
  }
}

bool COXEditorBaseFrame::InterfaceUsable() {
  // On failure the reason from CheckLocalInterface is shown with a hint, and callers simply
  // return.
  const Outcome usable = CheckLocalInterface();
  if (usable.Ok()) return true;
  ShowMessage(FromUtf8(usable.text.c_str()) + _("\nChoose another one in Network > Interface."),
              _("Network interface"), MessageIcon::Error);
  return false;
}

void COXEditorBaseFrame::CreateEditors() {
  // Makes every editor in table order; none is shown until it is opened.
  for (const EditorFactory& factory : AllEditorFactories()) editors.Make(factory.choice);
}

void COXEditorBaseFrame::RestoreChoices() {
  wxConfigBase& config = ProgramSettings();
  int ms = 0;
  // Maps stored milliseconds to a menu index; any value other than 250, 500 or 1000 selects 2000
  // ms.
  if (ReadReplyTime(config, ms)) SetReplyTime(ms == 250 ? 0 : ms == 500 ? 1 : ms == 1000 ? 2 : 3);
  // The start boxes mirror their first three octets into the end boxes:
  // the end address comes after them.
  RestoreOctetBoxes(config, kKeyScanStart, m_start);
  RestoreOctetBoxes(config, kKeyScanEnd, m_end);
  RestoreOctetBoxes(config, kKeyAddBoxAddress, m_manual);
  // The interface by its name; one that is gone (or down) leaves Automatic.
  wxString name;
  if (config.Read(kKeyInterface, &name) && !name.empty()) {
    bool found = false;
    for (size_t i = 0; i < menuInterfaces.size() && !found; ++i) {
      // Names are compared as wxString after UTF-8 decoding, matching how SaveChoices wrote them.
      found = FromUtf8(menuInterfaces[i].name.c_str()) == name;
      // i + 1 because menu position 0 is Automatic.
      if (found) ChooseInterface(i + 1, false);
    }
    if (!found) {
      AppendLog(wxString::Format(
          _("The network interface %s chosen last time is not there; Automatic is used.\n"), name));
    }
  }
  wxRect placement;
  // The saved rectangle is used only when ReadWindowRect accepts it against the current displays.
  if (ReadWindowRect(config, GetSize(), DisplayAreas(), placement)) SetSize(placement);
}

void COXEditorBaseFrame::SaveChoices() {
  wxConfigBase& config = ProgramSettings();
  // Stored in milliseconds, the unit RestoreChoices reads back.
  config.Write(kKeyReplyTime, static_cast<long>(replyTime));
  SaveOctetBoxes(config, kKeyScanStart, m_start);
  SaveOctetBoxes(config, kKeyScanEnd, m_end);
  SaveOctetBoxes(config, kKeyAddBoxAddress, m_manual);
  config.Write(kKeyInterface, FromUtf8(chosenInterface.c_str()));
  SaveInventory();
  // The rectangle of a minimized window is not saved, so the last normal placement stays.
  if (!IsIconized()) WriteWindowRect(config, GetRect());
  // Everything is flushed to disk here, because this runs from the close handler.
  SaveProgramSettings();
}

COXEditorBaseFrame::~COXEditorBaseFrame() {
  // Removed first, so a line from the socket layer cannot reach this frame while it is being torn
  // down.
  SetInterfaceLog(nullptr);
  // The compare table's destroy handler clears a member of this frame: it
  // goes while the frame is whole, not later among the base's children.
  delete tableDialog;
  delete venueDialog;
  if (venueCheck) venueCheck->Stop();
  // Normally gone already through the close handler.
  StopWatching();
  // These stops also run in OnCloseFrame; they are repeated here for a frame destroyed without
  // going through it.
  fastScan.Stop();
  StopScanThread();
}

void COXEditorBaseFrame::AppendLog(const wxString& text) { m_log->AppendText(text); }

// --- Tree -----------------------------------------------------------------

void COXEditorBaseFrame::FillTree() {
  // Raised so that OnTreeSelChanged ignores the selection events caused by deleting and appending
  // items.
  fillingTree = true;
  m_tree->DeleteAllItems();
  // The tree handles in the table are cleared before the items go, so no record points at a
  // deleted item.
  BoxTableClearTreeItems();
  rootItem = m_tree->AddRoot(_("Network"), kImageNetwork);
  // Every record index is visited; AddBoxNodes skips free ones.
  for (int i = 0; i < kBoxTableSize; ++i) AddBoxNodes(i);
  fillingTree = false;
  RememberTreeBoxes();
}

void COXEditorBaseFrame::AddBoxNodes(int index) {
  BoxRecord r;
  if (!BoxTableGet(index, r) || r.answered != 1) return;

  wxTreeItemId box = m_tree->AppendItem(
      rootItem,
      wxString::Format("%s @%s", FromNarrow(BoxNodeName(r).c_str()), AddressText(r.probedAddress)),
      kImageBox);

  // The CPU node, then its slot nodes, or the port nodes under the CPU node
  // (or under the box node when it has none).
  const AppTypeView& view = AppTypeViewOf(r.appType);
  const PortNodes& ports = AppTypeOf(r.appType).ports;
  const int portNodes = PortNodeCount(r.appType, r.portCount);
  wxTreeItemId cpu;
  wxTreeItemId elements[kMaxElements];
  int count = 0;
  if (HasCpuNode(r.appType, portNodes)) {
    cpu = m_tree->AppendItem(box, wxGetTranslation(CpuSetupLabel(r.appType)), view.cpuImage);
  }
  AddSlotNodes(cpu, r.appType, r.modules, elements, count);
  // Ports come after slots in `elements`, so slots are numbered first and ports after them; count
  // never goes past kMaxElements.
  for (int i = 0; i < portNodes && count < kMaxElements; ++i) {
    elements[count++] = m_tree->AppendItem(cpu.IsOk() ? cpu : box,
                                           wxGetTranslation(ports.labels[i]), view.portImage);
  }

  TreeItemHandle handles[kMaxElements] = {};
  // The raw item ids are stored in the box table, so BoxTableFindTreeItem can map a clicked item
  // back to its record and element.
  for (int i = 0; i < count; ++i) handles[i] = elements[i].GetID();
  // A box without a CPU node stores null as its CPU handle.
  BoxTableSetTreeItems(index, box.GetID(), cpu.IsOk() ? cpu.GetID() : nullptr, handles);
}

void COXEditorBaseFrame::AddSlotNodes(const wxTreeItemId& cpu, int appType,
                                      const uint8_t (&modules)[8][2], wxTreeItemId (&elements)[8],
                                      int& count) {
  const int slots = AppTypeOf(appType).slots;
  // Slot i is labelled i + 1 and gets the image of its module code, modules[i][0].
  for (int i = 0; i < slots && count < kMaxElements; ++i) {
    const uint8_t code = modules[i][0];
    elements[count++] = m_tree->AppendItem(
        cpu, wxString::Format(_("Slot %d : %s"), i + 1, ModuleTypeName(code)), SlotImage(code));
  }
}

void COXEditorBaseFrame::ShowBoxProperties(int index) {
  BoxRecord r;
  // A free or missing record clears the identity labels and the port boxes.
  if (!BoxTableGet(index, r) || r.answered != 1) {
    m_appTypeValue->SetLabel("");
    m_firmwareValue->SetLabel("");
    m_macValue->SetLabel("");
    m_tcpPort->ChangeValue("");
    m_tcpMirrorPort->ChangeValue("");
    m_udpPort->ChangeValue("");
    return;
  }
  m_appTypeValue->SetLabel(AppTypeName(r.appType));
  m_firmwareValue->SetLabel(wxString::Format("%d.%d", r.fwMajor, r.fwMinor));
  // The MAC as six two-digit upper-case hex bytes joined by dots.
  m_macValue->SetLabel(wxString::Format("%2.2X.%2.2X.%2.2X.%2.2X.%2.2X.%2.2X", r.mac[0], r.mac[1],
                                        r.mac[2], r.mac[3], r.mac[4], r.mac[5]));
  m_address->ChangeValue(AddressText(r.ipAddress));
  m_mask->ChangeValue(AddressText(r.subnetMask));
  m_gateway->ChangeValue(AddressText(r.gatewayAddress));
  wxTextCtrl* ports[3] = {m_tcpPort, m_tcpMirrorPort, m_udpPort};
  const uint16_t values[3] = {r.tcpPort, r.tcpMirrorPort, r.udpPort};
  // For UDP-configured types each port box shows N/A and is disabled, and OnUploadNetwork does not
  // read these boxes.
  const bool udpConfigured = IsUdpConfiguredType(r.appType);
  for (int i = 0; i < 3; ++i) {
    ports[i]->ChangeValue(udpConfigured ? _("N/A") : wxString::Format("%d", values[i]));
    ports[i]->Enable(!udpConfigured);
  }
}

void COXEditorBaseFrame::OnTreeSelChanged(wxTreeEvent& event) {
  if (fillingTree) return;  // a rebuild keeps the selection state
  int index, element;
  bool cpuNode;
  // Maps the item's raw id back to a table index and element through the handles stored by
  // AddBoxNodes.
  BoxTableFindTreeItem(event.GetItem().GetID(), index, element, cpuNode);
  selectedBox = index;
  selectedElement = element;
  ShowBoxProperties(selectedBox);
}

// --- Menu -----------------------------------------------------------------

void COXEditorBaseFrame::SetReplyTime(int index) {
  // `index` must be 0 to 3: the menu handlers pass constants, and RestoreChoices passes only
  // values in that range.
  static const int kTimes[4] = {250, 500, 1000, 2000};
  replyTime = kTimes[index];
  scan.SetReplyTime(replyTime);
  // Leaves only the chosen reply-time item checked.
  for (int i = 0; i < 4; ++i) m_replyTimeItems[i]->Check(i == index);
}

void COXEditorBaseFrame::OnReplyTime250(wxCommandEvent&) { SetReplyTime(0); }
void COXEditorBaseFrame::OnReplyTime500(wxCommandEvent&) { SetReplyTime(1); }
void COXEditorBaseFrame::OnReplyTime1000(wxCommandEvent&) { SetReplyTime(2); }
void COXEditorBaseFrame::OnReplyTime2000(wxCommandEvent&) { SetReplyTime(3); }

bool COXEditorBaseFrame::TransferRunning() const {
  return wizard && wizard->WizardStep() == kStepTransfer;
}

void COXEditorBaseFrame::SetBootLoader(uint32_t address, uint16_t port) {
  bootAddress = address;
  bootPort = port;
}

// The forced close that follows cannot be vetoed, so the question comes first.
void COXEditorBaseFrame::OnExit(wxCommandEvent&) {
  // Answering No leaves the program running.
  if (TransferRunning() && !ConfirmEndingTransfer(this)) return;
  Close(true);
}

void COXEditorBaseFrame::OnClearLog(wxCommandEvent&) { m_log->Clear(); }

void COXEditorBaseFrame::MirrorStartOctet(int index) {
  // ChangeValue sends no text event, so mirroring the octet starts no further handlers.
  m_end[index]->ChangeValue(m_start[index]->GetValue());
}
void COXEditorBaseFrame::OnStartOctet1(wxCommandEvent&) { MirrorStartOctet(0); }
void COXEditorBaseFrame::OnStartOctet2(wxCommandEvent&) { MirrorStartOctet(1); }
void COXEditorBaseFrame::OnStartOctet3(wxCommandEvent&) { MirrorStartOctet(2); }

void COXEditorBaseFrame::OnAbout(wxCommandEvent&) {
  // The version of the wxWidgets library in use at run time.
  const wxVersionInfo wx = wxGetLibraryVersionInfo();
  wxString text;
  text << wxString::Format("Ostrix Editor V%d.%d", kVersionMajor, kVersionMinor) << "\n"
       << _("Written by the Ostrix Editor team") << "\n"
       << "\n"
       << _("WARNING : use only with CPU V4 / CPU V5 Ostrix models") << "\n"
       << _("For V3 CPU models, please use Editor V13") << "\n"
       << "\n"
       << wxString::Format(_("Ostrix Editor uses wxWidgets V%d.%d.%d framework"), wx.GetMajor(),
                           wx.GetMinor(), wx.GetMicro());
  ShowMessage(text, _("About Ostrix Editor"), MessageIcon::Information, this);
}

void COXEditorBaseFrame::OnFirmwareUploader(wxCommandEvent&) {
  // A running transfer is never cut off by a new wizard: its own wizard is
  // shown again instead.
  if (TransferRunning()) {
    wizard->Show();
    wizard->Raise();
    return;
  }
  if (!InterfaceUsable()) return;
  // The wizard being replaced frees the boot loader's port, so the new
  // one's discovery can bind it.
  if (wizard) wizard->AbortTransfer();
  // The replaced wizard is not deleted here; it is a child of this frame.
  wizard = new CUploadWizardFrame(this, bootAddress, bootPort);
  wizard->OnTransferStart([this] { KeepTimer(); });  // the timer steps the transfer
  wizard->Show();
}

// --- Scan -----------------------------------------------------------------

// The start address and end octet of the "Scan network" group; false, after
// saying why, when one is invalid.  A range never ends below its start.
bool COXEditorBaseFrame::ReadScanRange(uint32_t& first, uint32_t& end) {
  std::string start[4];
  for (int i = 0; i < 4; ++i) start[i] = Narrow(m_start[i]->GetValue());
  if (!ParseAddressBoxes(start, first)) {
    ShowMessage(_("Invalid value entered for IP address in Start Address"), _("IP address error"),
                MessageIcon::Warning);
    return false;
  }
  // Only the last octet of the end address is read; the first three come from the start address.
  const int last = ReadNumberBox(m_end[3]);
  if (last < 0 || last > 254) {
    ShowMessage(_("Invalid value entered for IP address in End Address"), _("IP address error"),
                MessageIcon::Warning);
    return false;
  }
  // With a start address ending in 10 and an end octet of 5, the end would fall below the start,
  // so the range shrinks to the start address alone. An end octet of 255 is refused above.
  end = (first & 0xFFFFFF00u) | static_cast<uint32_t>(last);
  if (end < first) end = first;
  return true;
}

// Both scans fill the box table, so the actions that probe wait until neither is running.
bool COXEditorBaseFrame::ProbeRunning() const { return !scan.Idle() || fastScan.Running(); }

void COXEditorBaseFrame::OnScanNetwork(wxCommandEvent&) {
  EndWatchRound();
  CollectFastScan();  // an aborted one may have ended since the last tick
  if (ProbeRunning()) return;
  uint32_t first = 0, end = 0;
  if (!ReadScanRange(first, end) || !InterfaceUsable()) return;
  // The slow scan probes one address at a time on its own thread; the timer forwards its lines.
  scan.StartPass(first, end, replyTime);
  KeepTimer();
}

// The range of "Scan network", discovered all at once off this thread; the
// timer collects the outcome.
void COXEditorBaseFrame::OnFastScan(wxCommandEvent&) {
  EndWatchRound();
  CollectFastScan();
  if (ProbeRunning()) return;
  uint32_t first = 0, end = 0;
  if (!ReadScanRange(first, end) || !InterfaceUsable()) return;
  // The table's answered records in the range are copied before the worker starts.
  fastScan.Start(first, end, static_cast<unsigned>(replyTime), KnownBoxes(first, end));
  KeepTimer();
}

// Logs an ended fast scan and rebuilds the tree; nothing while none ended.
void COXEditorBaseFrame::CollectFastScan() {
  FastScanOutcome outcome;
  // Running stays true from Start until the outcome is taken, so an outcome is handed over exactly
  // once.
  if (!fastScan.Running() || !fastScan.Take(outcome)) return;
  // StoreFastScan writes the table first; the log then lists what was stored.
  for (const std::string& line : FastScanLog(outcome, StoreFastScan(outcome))) {
    AppendLog(FromUtf8(line.c_str()));
  }
  FillTree();
  m_tree->ExpandAll();
  CheckVenueAfterScan();
}

void COXEditorBaseFrame::OnAbortScan(wxCommandEvent&) {
  // One abort button covers both kinds of scan.
  scan.Abort();
  fastScan.Cancel();
}

void COXEditorBaseFrame::OnAddBox(wxCommandEvent&) {
  EndWatchRound();
  CollectFastScan();
  if (ProbeRunning()) return;
  std::string octets[4];
  for (int i = 0; i < 4; ++i) octets[i] = Narrow(m_manual[i]->GetValue());
  uint32_t address = 0;
  if (!ParseAddressBoxes(octets, address)) {
    ShowMessage(_("Invalid value entered for IP address in 'Add Ostrix manually'"),
                _("IP address error"), MessageIcon::Warning);
    return;
  }
  if (!InterfaceUsable()) return;
  const std::string text = AddressText(address);
  AppendLog(wxString::Format(_("Trying to connect to Ostrix %s...\n"), text));
  // The probe runs on the GUI thread, so the window waits for it to finish.
  if (ProbeBox(address, static_cast<unsigned>(replyTime)) == kBoxFound) {
    AppendLog(wxString::Format(_("Ostrix at %s found\n"), text));
  } else {
    AppendLog(_("Ostrix not found!\n"));
  }
  FillTree();
  m_tree->ExpandAll();
}

void COXEditorBaseFrame::OnTimer(wxTimerEvent&) {
  // Ticks that arrive after the close handler has begun do nothing.
  if (closing) return;
  CollectFastScan();
  // While the slow scan runs, one log line is forwarded per tick, and the transfer and the
  // monitors wait until the scan ends.
  if (scan.Scanning()) {
    std::string line;
    if (scan.TakeLine(line)) AppendLog(FromUtf8(line.c_str()));
  } else {
    // The tree is rebuilt once per finished scan pass.
    if (scan.TakeTreeRefresh()) {
      FillTree();
      m_tree->ExpandAll();
      // A venue being watched is checked after every scan, as after a fast scan.
      if (Watching()) CheckVenueAfterScan();
    }
    if (wizard) wizard->TransferStep();
    if (dioMonitor) dioMonitor->Poll();
    if (aioMonitor) aioMonitor->Poll();
    if (dmxMonitor) dmxMonitor->Poll();
  }
  // Checked on every tick, so the timer stops itself once nothing needs it.
  KeepTimer();
}

bool COXEditorBaseFrame::TimerNeeded() const {
  return !closing && (ProbeRunning() || scan.TreeRefreshPending() || TransferRunning() ||
                      dioMonitor || aioMonitor || dmxMonitor);
}

void COXEditorBaseFrame::KeepTimer() {
  if (TimerNeeded()) {
    // Not started again while it runs, which would restart the 100 ms interval.
    if (!m_timer.IsRunning()) m_timer.Start(100);
  } else if (m_timer.IsRunning()) {
    m_timer.Stop();
  }
}

void COXEditorBaseFrame::StopScanThread() {
  // The pass and its probe end first, then the thread.
  if (!scan.Stop(2000)) {
    ShowMessage(_("Application can not stop network scanning thread"), _("Application error"),
                MessageIcon::Error);
  }
}

void COXEditorBaseFrame::OnCloseFrame(wxCloseEvent& event) {
  // A forced close (CanVeto false) skips the question; OnExit asks before forcing the close.
  if (event.CanVeto() && TransferRunning() && !ConfirmEndingTransfer(this)) {
    event.Veto();
    return;
  }
  // Set first, so a tick during the stops below does nothing, and TimerNeeded turns false.
  closing = true;
  SaveChoices();
  fastScan.Stop();
  StopScanThread();
  m_timer.Stop();
  Destroy();
}

// --- Actions on the selected box ------------------------------------------

void COXEditorBaseFrame::OnUploadNetwork(wxCommandEvent&) {
  BoxRecord r;
  // selectedBox is -1 when no box node has been selected.
  if (selectedBox == -1 || !BoxTableGet(selectedBox, r)) {
    ShowMessage(_("Select first a Ostrix in tree display"), _("No Ostrix selected"),
                MessageIcon::Information);
    return;
  }
  if (!InterfaceUsable()) return;
  // Values are stored in the record as each one is validated; they stay
  // there when a later one is refused.  The check and the write are
  // `ostrixctl net`'s (protocol/commands/network_change.h).
  NetworkChange change;
  change.ip = NarrowForReading(m_address->GetValue());
  change.mask = NarrowForReading(m_mask->GetValue());
  change.gateway = NarrowForReading(m_gateway->GetValue());
  if (!IsUdpConfiguredType(r.appType)) {  // the port boxes show N/A
    change.tcpPort = ReadNumberBox(m_tcpPort);
    change.udpPort = ReadNumberBox(m_udpPort);
    change.mirrorPort = ReadNumberBox(m_tcpMirrorPort);
  }
  NetworkValues values;
  std::string refused;
  const BoxRecord found = r;  // the values before, for the history of writes
  const bool accepted = ApplyNetworkChange(r, change, values, refused);
  r = WithNetwork(r, values);
  BoxTableSet(selectedBox, r);
  if (!accepted) {
    ShowMessage(wxGetTranslation(FromNarrow(refused.c_str())), _("Error"), MessageIcon::Error);
    return;
  }
  // Sent using `found`, the record before the change, since r now holds the new values.
  const Outcome written =
      WriteNetwork(found, static_cast<unsigned>(replyTime), values, false, NetworkRoute::ByType);
  // A snapshot failure gets its own text from WriteNetwork; any other failure gets the general
  // message.
  if (written.cause == Cause::SnapshotNotStored) {
    ShowMessage(FromNarrow(written.text.c_str()), _("Network parameters not transferred"),
                MessageIcon::Error);
  } else if (!written.Ok()) {
    ShowMessage(_("An error occured while writing network parameters in the Ostrix"),
                _("Network parameters not transferred"), MessageIcon::Error);
  } else {
    ShowMessage(
        _("Network parameters have been uploaded in the Ostrix.\nNew values will be taken into "
          "acount after reset"),
        _("Parameter upload"), MessageIcon::Information);
  }
}

void COXEditorBaseFrame::OnRestartBox(wxCommandEvent&) {
  BoxRecord r;
  if (selectedBox == -1 || !BoxTableGet(selectedBox, r)) {
    ShowMessage(_("Please select first the Ostrix to restart..."), _("Can not restart the Ostrix"),
                MessageIcon::Warning);
    return;
  }
  if (!InterfaceUsable()) return;
  if (RestartBoxAt(r, static_cast<unsigned>(replyTime)).Ok()) {
    ShowMessage(_("The Ostrix has been restarted successfully."), _("Information"),
                MessageIcon::Information);
  } else {
    ShowMessage(_("The Ostrix can not be restarted!"), _("Warning"), MessageIcon::Warning);
  }
}

void COXEditorBaseFrame::OnTreeItemActivated(wxTreeEvent& event) {
  int index, element;
  bool cpuNode;
  BoxTableFindTreeItem(event.GetItem().GetID(), index, element, cpuNode);
  selectedBox = index;
  selectedElement = element;
  BoxRecord r;
  // An item without a record, such as the root, is judged with an empty record.
  if (!BoxTableGet(index, r)) r = BoxRecord{};
  // The editor depends on the app type, the element and whether the CPU node was activated.
  const EditorChoice choice = ChooseEditor(r.appType, element, cpuNode);
  if (choice == EditorChoice::ShowProperties) {
    ShowBoxProperties(selectedBox);
    return;
  }
  // Choices that open no editor skip the interface check, so no interface error appears for them.
  if (choice != EditorChoice::Nothing && !InterfaceUsable()) return;
  OpenEditor(choice);
}

void COXEditorBaseFrame::OpenEditor(EditorChoice choice) {
  EndWatchRound();
  BoxRecord r;
  BoxTableGet(selectedBox, r);
  const uint32_t address = r.probedAddress;
  const unsigned time = static_cast<unsigned>(replyTime);
  const int element = selectedElement;
  // Each editor is made when first opened, shown, then reads the box.
  if (wxFrame* editor = editors.Make(choice)) {
    editor->Show();
    editor->Raise();
    EditorFactoryOf(choice)->readFromBox(editor, address, element, time);
    return;
  }
  switch (choice) {
    case EditorChoice::NotAvailableCpu:
      ShowMessage(_("Editor not available for this Ostrix CPU"), _("Information"),
                  MessageIcon::Information);
      break;
    case EditorChoice::NotAvailableElement:
      ShowMessage(_("Editor not available for this Ostrix element"), _("Information"),
                  MessageIcon::Information);
      break;
    default: break;
  }
}

void COXEditorBaseFrame::OnMonitor(wxCommandEvent&) {
  EndWatchRound();
  BoxRecord r;
  if (selectedBox == -1 || !BoxTableGet(selectedBox, r)) {
    ShowMessage(_("Select first a Ostrix in tree display"), _("No Ostrix selected"),
                MessageIcon::Information);
    return;
  }
  const MonitorChoice choice = ChooseMonitor(r.appType, selectedElement);
  if (choice == MonitorChoice::NotSupported) {
    ShowMessage(_("Monitoring function not available for this module or slot"), _("Not supported"),
                MessageIcon::Information);
    return;
  }
  if (choice == MonitorChoice::SelectSlot) {
    ShowMessage(_("Monitoring is only possible on I/O card\nSelect a card slot to monitor"),
                _("Nothing to monitor"), MessageIcon::Information);
    return;
  }
  if (!InterfaceUsable()) return;
  int handle = -1;
  const bool connected =
      ConnectTcp(handle, kCommandPort, r.probedAddress, static_cast<unsigned>(replyTime));
  // The handle is wrapped before the connect check, so the wrapper also holds a handle from a
  // failed connect.
  Socket socket(handle);
  if (!connected) {
    ShowMessage(_("Can not connect to the Ostrix for monitoring"), _("Communication error"),
                MessageIcon::Warning);
    return;
  }
  // The monitor runs modally inside ShowMonitor, so the socket is used only while this call still
  // holds it.
  ShowMonitor(choice, r, socket.get());
}

// Shows the monitor that `choice` names, modal, on the connected `socket`.
void COXEditorBaseFrame::ShowMonitor(MonitorChoice choice, const BoxRecord& r, int socket) {
  if (choice == MonitorChoice::DMX) {
    auto* dialog = new CDMXMonitorDlg(this, socket, "DMX", wxID_ANY, wxDefaultPosition);
    // The pointer lets OnTimer poll the dialog during its modal run, and it is cleared before the
    // delete so no tick reaches a deleted dialog; the other two monitors follow the same pattern.
    dmxMonitor = dialog;
    KeepTimer();  // the timer polls the monitor
    dialog->ShowModal();
    dmxMonitor = nullptr;
    delete dialog;
  } else {
    const int slot = selectedElement;
    // An element outside 0 to kMaxElements - 1 counts as module code 0.
    const uint8_t module = (slot >= 0 && slot < kMaxElements) ? r.modules[slot][0] : 0;
    // The module code in the slot decides between the digital and the analog monitor.
    switch (ChooseSlotMonitor(module)) {
      case SlotMonitorChoice::Digital: {
        auto* dialog =
            new CDIOMonitorDlg(this, socket, slot, _("DI/DO Monitor"), wxID_ANY, wxDefaultPosition);
        dioMonitor = dialog;
        KeepTimer();  // the timer polls the monitor
        dialog->ShowModal();
        dioMonitor = nullptr;
        delete dialog;
        break;
      }
      case SlotMonitorChoice::Analog: {
        auto* dialog =
            new CAIOMonitorDlg(this, socket, slot, _("AI/AO Monitor"), wxID_ANY, wxDefaultPosition);
        aioMonitor = dialog;
        KeepTimer();  // the timer polls the monitor
        dialog->ShowModal();
        aioMonitor = nullptr;
        delete dialog;
        break;
      }
      case SlotMonitorChoice::NotPossible:
        // The text is the command line's too; its translation is in the catalogs.
        ShowMessage(wxGetTranslation(kSlotNotMonitorableText), _("Information"),
                    MessageIcon::Information);
        break;
    }
  }
}

}  // namespace ostrix
