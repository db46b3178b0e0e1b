/*
 * Builds the main edit frame: a menu bar with Network (including a reply-time submenu), Tools and
 * Help; a left column with the box tree, scan range and manual address boxes; and a right column
 * with a properties grid, log and action buttons. The constructor builds the menu, then the
 * controls, centres the window and only then binds handlers, because the bindings need the menu
 * items and buttons to exist. Address octet boxes are kept three digits wide and measured again on
 * the first show. Value labels reserve the width of their widest possible text. The frame owns the
 * main timer but does not start it.
 */
#include "app/main_frame_layout.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "protocol/model/app_types.h"
#include "ui/window_layout.h"

namespace ostrix {

namespace {

// An address octet box: as narrow as three digits of its font allow, with
// the control's own borders and padding.
void FitOctetBox(wxTextCtrl* box) {
  // GetSizeFromText gives the whole control size for that text, borders and padding included.
  // Setting both the minimum and the maximum to it stops the sizer from stretching the box
  // sideways, while the height stays free.
  const int width = box->GetSizeFromText("888").x;
  box->SetMinSize(wxSize(width, -1));
  box->SetMaxSize(wxSize(width, -1));
}

wxTextCtrl* OctetBox(wxWindow* parent, const wxString& value) {
  auto* box = new wxTextCtrl(parent, wxID_ANY, value);
  FitOctetBox(box);
  return box;
}

// A value label is made empty and filled when a box is selected, so the sizer
// would size it for nothing: keep room for the widest text it can show in its
// own font (a MAC address is wider than the address boxes with some fonts).
void ReserveWidth(wxStaticText* text, const std::vector<wxString>& samples) {
  int width = 0;
  // The reserved width is the largest extent among the samples in the label's font. For the
  // firmware label that is just "255.255".
  for (const wxString& sample : samples) width = std::max(width, text->GetTextExtent(sample).x);
  text->SetMinSize(wxSize(width, -1));
}

// One sample per application type name, so the label fits the longest name.
std::vector<wxString> AppTypeNameSamples() {
  std::vector<wxString> names;
  for (const ostrix::AppTypeRow& row : ostrix::AllAppTypes()) names.emplace_back(row.name);
  return names;
}

// Every hex digit in every place would be 16 samples; the widest digit repeated is enough.
std::vector<wxString> MacSamples() {
  // This gives eight samples, each of six digit pairs joined by dots, such as "AA.AA.AA.AA.AA.AA".
  // The widest of them sets the MAC label's width.
  std::vector<wxString> samples;
  for (const char* digit : {"0", "8", "A", "B", "C", "D", "E", "F"}) {
    wxString pair = wxString(digit) + digit;
    samples.push_back(pair + "." + pair + "." + pair + "." + pair + "." + pair + "." + pair);
  }
  return samples;
}

}  // namespace

// m_timer sends its events to this frame with ID_MAIN_TIMER, which ConnectHandlers binds to
// OnTimer. ConnectHandlers must come last, because it uses the reply-time items and buttons made
// by BuildMenu and BuildControls.
COXEditorBaseEditFrame::COXEditorBaseEditFrame(wxWindow* parent, wxWindowID id,
                                               const wxString& title, const wxPoint& pos,
                                               const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style), m_timer(this, ID_MAIN_TIMER) {
  // The timer is started by the main window while something needs it.
  BuildMenu();
  BuildControls();
  Centre(wxBOTH);
  ConnectHandlers();
}

// The timer is stopped when the frame is destroyed, so it sends no further events to it.
COXEditorBaseEditFrame::~COXEditorBaseEditFrame() { m_timer.Stop(); }

// Both handlers only skip the event, so handlers bound elsewhere for the same tree events still
// run.
void COXEditorBaseEditFrame::OnTreeItemActivated(wxTreeEvent& event) { event.Skip(); }
void COXEditorBaseEditFrame::OnTreeSelChanged(wxTreeEvent& event) { event.Skip(); }

void COXEditorBaseEditFrame::BuildMenu() {
  auto* replyTime = new wxMenu;
  // Four check items for the reply time. Index 1 (0.5 s) is checked at start, and each item has
  // its own handler in ConnectHandlers.
  const char* labels[4] = {"0.25 s", "0.5 s", "1 s", "2 s"};
  for (int i = 0; i < 4; ++i) m_replyTimeItems[i] = replyTime->AppendCheckItem(wxID_ANY, labels[i]);
  m_replyTimeItems[1]->Check(true);

  auto* network = new wxMenu;
  network->AppendSubMenu(replyTime, _("Max Reply Time"));
  network->Append(ID_MENU_EXIT, _("Exit"));
  auto* tools = new wxMenu;
  // AddBackupMenuItems finds this item by its id and inserts the backup items right after it.
  tools->Append(ID_MENU_FIRMWARE_UPLOADER, _("Firmware uploader"));
  auto* help = new wxMenu;
  help->Append(ID_MENU_ABOUT, _("About Ostrix Editor"));

  auto* bar = new wxMenuBar;
  // "Network" and "Tools" are the titles that later FindMenu calls look up to insert more items.
  bar->Append(network, _("Network"));
  bar->Append(tools, _("Tools"));
  bar->Append(help, _("Help"));
  SetMenuBar(bar);
}

void COXEditorBaseEditFrame::BuildControls() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);

  // Left column: tree, scan group, manual group.
  auto* left = new wxBoxSizer(wxVERTICAL);
  BuildTree(left);
  BuildScanBox(left);
  BuildManualBox(left);
  // The left column has proportion 0 and keeps its width, while the right column (proportion 1)
  // takes any extra width.
  row->Add(left, 0, wxEXPAND);

  // Right column: properties, log, action buttons.
  auto* right = new wxBoxSizer(wxVERTICAL);
  BuildProperties(right);
  BuildLogAndActions(right);
  row->Add(right, 1, wxEXPAND);

  // Sizes were chosen where controls are smaller: the window grows where its
  // content needs more room.
  ostrix::FinishWindowLayout(this, this, row);
}

void COXEditorBaseEditFrame::BuildTree(wxSizer* column) {
  // Spelled out: the toolkit's default style hides the lines on some
  // platforms (wxTR_NO_LINES), and they must show everywhere.
  m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(270, 320)),
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
  m_tree->SetMinSize(FromDIP(wxSize(270, 320)));
  column->Add(m_tree, 1, wxEXPAND | wxALL, 5);
}

void COXEditorBaseEditFrame::BuildScanBox(wxSizer* column) {
  auto* scanBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Scan network"));
  // Controls in the group are created on the static box itself, as their parent.
  wxWindow* scanParent = scanBox->GetStaticBox();
  auto* scanButtons = new wxBoxSizer(wxHORIZONTAL);
  m_scanButton = new wxButton(scanParent, wxID_ANY, _("Scan network"));
  m_abortButton = new wxButton(scanParent, wxID_ANY, _("Abort scan"));
  scanButtons->Add(m_scanButton, 0, wxALL, 5);
  scanButtons->Add(m_abortButton, 0, wxALL, 5);
  scanBox->Add(scanButtons, 0, wxALIGN_CENTER_HORIZONTAL);

  auto* startRow = new wxBoxSizer(wxHORIZONTAL);
  startRow->Add(new wxStaticText(scanParent, wxID_ANY, _("Start Address"), wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_RIGHT),
                0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  const char* startPreset[4] = {"192", "168", "0", "100"};
  const char* endPreset[4] = {"192", "168", "0", "200"};
  for (int i = 0; i < 4; ++i) {
    m_start[i] = OctetBox(scanParent, startPreset[i]);
    startRow->Add(m_start[i], 0, wxALL, 2);
  }
  scanBox->Add(startRow);
  auto* endRow = new wxBoxSizer(wxHORIZONTAL);
  endRow->Add(new wxStaticText(scanParent, wxID_ANY, _("End address  ")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
  for (int i = 0; i < 4; ++i) {
    m_end[i] = OctetBox(scanParent, endPreset[i]);
    // Only the last octet of the end address can be edited. The first three start octets are the
    // only ones given text handlers in ConnectHandlers.
    if (i < 3) m_end[i]->Enable(false);
    endRow->Add(m_end[i], 0, wxALL, 2);
  }
  scanBox->Add(endRow);
  column->Add(scanBox, 0, wxEXPAND | wxALL, 5);
}

void COXEditorBaseEditFrame::BuildManualBox(wxSizer* column) {
  auto* manualBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Add Ostrix Manually"));
  wxWindow* manualParent = manualBox->GetStaticBox();
  manualBox->Add(new wxStaticText(manualParent, wxID_ANY, _("Ostrix Address")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
  const char* manualPreset[4] = {"192", "168", "0", "253"};
  for (int i = 0; i < 4; ++i) {
    m_manual[i] = OctetBox(manualParent, manualPreset[i]);
    manualBox->Add(m_manual[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  }
  m_addBoxButton = new wxButton(manualParent, wxID_ANY, _("Add Box"));
  manualBox->Add(m_addBoxButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  column->Add(manualBox, 0, wxEXPAND | wxALL, 5);
}

void COXEditorBaseEditFrame::BuildProperties(wxSizer* column) {
  auto* propsBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Box Properties"));
  propsBox->SetMinSize(FromDIP(wxSize(400, 100)));
  wxWindow* propsParent = propsBox->GetStaticBox();
  // The grid has nine rows of two columns: one label and one value for each of the nine properties
  // added below, with 2-pixel row gaps and 5-pixel column gaps.
  auto* grid = new wxFlexGridSizer(9, 2, 2, 5);
  auto label = [&](const char* text) {
    grid->Add(new wxStaticText(propsParent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
  };
  auto valueText = [&](wxStaticText*& target, const std::vector<wxString>& samples) {
    target = new wxStaticText(propsParent, wxID_ANY, "");
    ReserveWidth(target, samples);
    grid->Add(target, 0, wxALIGN_CENTER_VERTICAL);
  };
  // minWidth is in device-independent pixels. A maxLength of 0 sets no length limit, and only the
  // address box sets one (16).
  auto valueBox = [&](wxTextCtrl*& target, int minWidth, long maxLength) {
    target = new wxTextCtrl(propsParent, wxID_ANY, "");
    target->SetMinSize(wxSize(FromDIP(minWidth), -1));
    if (maxLength) target->SetMaxLength(maxLength);
    grid->Add(target, 0, wxALIGN_CENTER_VERTICAL);
  };
  label(_("Application Type :"));
  valueText(m_appTypeValue, AppTypeNameSamples());
  label(_("Firmware version :"));
  valueText(m_firmwareValue, {"255.255"});
  label(_("MAC Address :"));
  valueText(m_macValue, MacSamples());
  label(_("Ostrix Address"));
  valueBox(m_address, 150, 16);
  label(_("Network Mask"));
  valueBox(m_mask, 150, 0);
  label(_("Gateway Address"));
  valueBox(m_gateway, 150, 0);
  label(_("TCP Port"));
  valueBox(m_tcpPort, 75, 0);
  label(_("TCP Mirror Port"));
  valueBox(m_tcpMirrorPort, 75, 0);
  label(_("UDP Port"));
  valueBox(m_udpPort, 75, 0);
  propsBox->Add(grid, 0, wxALL, 5);
  // The Upload button has the fixed ID_UPLOAD_NETWORK, while the other buttons take generated ids.
  m_uploadButton = new wxButton(propsParent, ID_UPLOAD_NETWORK, _("Upload"));
  propsBox->Add(m_uploadButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  column->Add(propsBox, 0, wxEXPAND | wxALL, 5);
}

void COXEditorBaseEditFrame::BuildLogAndActions(wxSizer* column) {
  m_log = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, FromDIP(wxSize(400, 170)),
                         wxTE_MULTILINE | wxTE_READONLY);
  m_log->SetMinSize(FromDIP(wxSize(400, 170)));
  // The log has proportion 1, so it takes the right column's extra height.
  column->Add(m_log, 1, wxEXPAND | wxALL, 5);

  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  m_restartButton = new wxButton(this, wxID_ANY, _("Restart Box"));
  m_monitorButton = new wxButton(this, wxID_ANY, _("Monitor"));
  m_clearLogButton = new wxButton(this, wxID_ANY, _("Clear Log"));
  actions->Add(m_restartButton, 0, wxALL, 5);
  actions->Add(m_monitorButton, 0, wxALL, 5);
  // The stretch spacer pushes "Clear Log" to the right end, away from the box actions.
  actions->AddStretchSpacer();
  actions->Add(m_clearLogButton, 0, wxALL, 5);
  column->Add(actions, 0, wxEXPAND);
}

// The toolkit may know a box's padding only once the box has its style on
// the screen (GTK), so the octet boxes are measured again when the window
// is first shown; the window grows, as at construction, where its content
// then needs more room, and is centred again.
void COXEditorBaseEditFrame::OnFirstShow(wxShowEvent& event) {
  event.Skip();
  // Hide events and every show after the first return here, so the measuring runs once.
  if (!event.IsShown() || octetBoxesMeasured_) return;
  octetBoxesMeasured_ = true;
  // Each of the three rows holds four octet boxes, and all twelve are measured again.
  for (wxTextCtrl** row : {m_start, m_end, m_manual}) {
    for (int i = 0; i < 4; ++i) FitOctetBox(row[i]);
  }
  const wxSize before = GetSize();
  ostrix::FinishWindowLayout(this, this, GetSizer());
  // The window is centred again only when the new layout changed its size.
  if (GetSize() != before) Centre(wxBOTH);
}

void COXEditorBaseEditFrame::ConnectHandlers() {
  Bind(wxEVT_SHOW, &COXEditorBaseEditFrame::OnFirstShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &COXEditorBaseEditFrame::OnCloseFrame, this);
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnReplyTime250, this, m_replyTimeItems[0]->GetId());
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnReplyTime500, this, m_replyTimeItems[1]->GetId());
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnReplyTime1000, this, m_replyTimeItems[2]->GetId());
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnReplyTime2000, this, m_replyTimeItems[3]->GetId());
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnExit, this, ID_MENU_EXIT);
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnFirmwareUploader, this, ID_MENU_FIRMWARE_UPLOADER);
  Bind(wxEVT_MENU, &COXEditorBaseEditFrame::OnAbout, this, ID_MENU_ABOUT);
  m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &COXEditorBaseEditFrame::OnTreeItemActivated, this);
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &COXEditorBaseEditFrame::OnTreeSelChanged, this);
  m_scanButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnScanNetwork, this);
  m_abortButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnAbortScan, this);
  m_start[0]->Bind(wxEVT_TEXT, &COXEditorBaseEditFrame::OnStartOctet1, this);
  m_start[1]->Bind(wxEVT_TEXT, &COXEditorBaseEditFrame::OnStartOctet2, this);
  m_start[2]->Bind(wxEVT_TEXT, &COXEditorBaseEditFrame::OnStartOctet3, this);
  m_addBoxButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnAddBox, this);
  m_uploadButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnUploadNetwork, this);
  m_restartButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnRestartBox, this);
  m_monitorButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnMonitor, this);
  m_clearLogButton->Bind(wxEVT_BUTTON, &COXEditorBaseEditFrame::OnClearLog, this);
  Bind(wxEVT_TIMER, &COXEditorBaseEditFrame::OnTimer, this, ID_MAIN_TIMER);
}

}  // namespace ostrix
