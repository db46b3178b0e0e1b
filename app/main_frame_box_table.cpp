// The main window's part of the venue: the boxes it remembers across
// sessions (every box the tree shows), "Tools" -> "Box table..." and
// "Network" -> "Watch boxes".
#include <algorithm>
#include <map>
#include <set>

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/treectrl.h>

#include "app/box_table_window.h"
#include "app/box_watcher.h"
#include "app/main_frame.h"
#include "app/tree_items.h"
#include "app/venue_window.h"
#include "protocol/inventory/box_watch.h"
#include "protocol/inventory/remembered_boxes.h"
#include "protocol/wire/address_text.h"
#include "ui/settings_store.h"
#include "ui/wx_text.h"

namespace ostrix {

struct COXEditorBaseFrame::Venue {
  explicit Venue(COXEditorBaseFrame* frame)
      : watcher([frame](std::function<void()> work) { frame->CallAfter(std::move(work)); }) {}
  RememberedBoxes store;
  BoxWatch watch;
  BoxWatcher watcher;
  wxTimer timer;
  BoxTableFrame* window = nullptr;
  bool watching = false;
  int interval = 5;  // s
  int tableMenuId = wxID_NONE;
  int watchMenuId = wxID_NONE;
  int intervalMenuId = wxID_NONE;
  std::map<std::string, wxTreeItemId> nodes;  // the tree's box nodes by MAC address
  std::set<std::string> overUdp;              // boxes of the tree found over UDP
  bool dirty = false;                         // the store has news to save
};

namespace {

const wxColour kOfflineText(128, 128, 128);

// A box a watch round found: a round asks its identity alone, so its type
// and firmware are those it had when last identified whole (a box not
// remembered yet keeps what the identity gives).
RememberedBox WatchedBox(BoxRecord r, const RememberedBoxes& store,
                         const std::string& interfaceName, WallSeconds now) {
  const auto known = store.Boxes().find(MacText(r.mac));
  if (known == store.Boxes().end()) return SeenBox(r, interfaceName, now);
  r.appType = static_cast<uint8_t>(known->second.appType);
  RememberedBox seen = SeenBox(r, interfaceName, now);
  seen.firmware = known->second.firmware;
  return seen;
}

}  // namespace

void COXEditorBaseFrame::InventoryDeleter::operator()(Venue* venue) const { delete venue; }

void COXEditorBaseFrame::StopWatching() {
  if (!venue) return;
  venue->timer.Stop();
  venue->watcher.Stop();
}

void COXEditorBaseFrame::EndWatchRound() {
  if (venue) venue->watcher.Stop();
  // The venue checks that a scan started read the boxes over the same local
  // UDP port: they end too (a fast scan started right after one found the
  // port taken).
  if (venueCheck) venueCheck->Stop();
}

void COXEditorBaseFrame::AddBoxTableMenuItems() {
  venue.reset(new Venue(this));
  const Outcome loaded = venue->store.Load();
  if (!loaded.Ok()) AppendLog((loaded.text + "\n").c_str());
  wxMenuBar* bar = GetMenuBar();
  wxMenu* tools = bar->GetMenu(bar->FindMenu(_("Tools")));
  size_t after = 0;
  tools->FindChildItem(compareMenuId, &after);
  venue->tableMenuId = tools->Insert(after + 1, wxID_ANY, _(L"Box table\u2026"))->GetId();
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { ShowBoxTable(); }, venue->tableMenuId);

  wxMenu* network = bar->GetMenu(bar->FindMenu(_("Network")));
  network->FindChildItem(fastScanMenuId, &after);
  venue->watchMenuId = network->InsertCheckItem(after + 1, wxID_ANY, _("Watch boxes"))->GetId();
  venue->intervalMenuId = network->Insert(after + 2, wxID_ANY, _(L"Watch interval\u2026"))->GetId();
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        // A watch talks to the boxes: it starts through a usable interface only.
        if (!venue->watching && !InterfaceUsable()) {
          GetMenuBar()->Check(venue->watchMenuId, false);
          return;
        }
        SetWatching(!venue->watching);
      },
      venue->watchMenuId);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        const long seconds = wxGetNumberFromUser(_("Seconds between two checks of every box:"), "",
                                                 _("Watch interval"), venue->interval, 2, 60, this);
        if (seconds >= 2) SetWatchInterval(static_cast<int>(seconds));
      },
      venue->intervalMenuId);
  venue->timer.SetOwner(this);
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { WatchRound(); }, venue->timer.GetId());

  wxConfigBase& config = ProgramSettings();
  venue->interval = ReadWatchInterval(config);
  if (ReadWatchBoxes(config)) SetWatching(true);
}

void COXEditorBaseFrame::SaveInventory() {
  if (!venue) return;
  StopWatching();
  wxConfigBase& config = ProgramSettings();
  config.Write(kKeyWatchBoxes, venue->watching);
  config.Write(kKeyWatchInterval, static_cast<long>(venue->interval));
  if (venue->dirty) {
    if (const Outcome saved = venue->store.Save(); !saved.Ok())
      AppendLog(wxString::Format(_("Remembered boxes: %s\n"), FromNarrow(saved.text.c_str())));
  }
  venue->dirty = false;
}

int COXEditorBaseFrame::BoxTableMenuId() const { return venue->tableMenuId; }
int COXEditorBaseFrame::WatchMenuId() const { return venue->watchMenuId; }
bool COXEditorBaseFrame::Watching() const { return venue->watching; }
int COXEditorBaseFrame::WatchInterval() const { return venue->interval; }
BoxTableFrame* COXEditorBaseFrame::BoxTableWindow() const { return venue->window; }
bool COXEditorBaseFrame::WatchRoundRunning() const { return venue->watcher.Running(); }

void COXEditorBaseFrame::ShowBoxTable() {
  if (venue->window == nullptr) {
    venue->window = new BoxTableFrame(
        this, [this](const std::string& mac) { SelectBoxNode(mac); },
        [this](const std::vector<std::string>& chosen) {
          // The boxes of the tree stay: only remembered ones are forgotten.
          std::vector<std::string> macs;
          for (const std::string& mac : chosen) {
            if (venue->nodes.count(mac) == 0) macs.push_back(mac);
          }
          venue->store.Forget(macs);
          for (const std::string& mac : macs) venue->watch.Untrack(mac);
          if (const Outcome saved = venue->store.Save(); !saved.Ok())
            AppendLog(
                wxString::Format(_("Remembered boxes: %s\n"), FromNarrow(saved.text.c_str())));
          RefreshInventoryRows();
        });
    venue->window->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { venue->window->Hide(); });
  }
  venue->window->Show();
  venue->window->Raise();
  RefreshInventoryRows();
}

void COXEditorBaseFrame::SelectBoxNode(const std::string& mac) {
  const auto it = venue->nodes.find(mac);
  if (it == venue->nodes.end() || !it->second.IsOk()) return;
  m_tree->SelectItem(it->second);
  m_tree->EnsureVisible(it->second);
}

// After every rebuild of the tree (a scan, a fast scan, "Add Box"): each box
// it shows is remembered, and watched while watching is on.
void COXEditorBaseFrame::RememberTreeBoxes() {
  if (!venue) return;
  venue->nodes.clear();
  venue->overUdp.clear();
  const WallSeconds now = WallNow();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId node = m_tree->GetFirstChild(rootItem, cookie); node.IsOk();
       node = m_tree->GetNextChild(rootItem, cookie)) {
    int index = -1, element = -1;
    bool cpu = false;
    BoxTableFindTreeItem(node.GetID(), index, element, cpu);
    BoxRecord r;
    if (index < 0 || !BoxTableGet(index, r) || r.answered != 1) continue;
    const RememberedBox seen = SeenBox(r, chosenInterface, now);
    venue->store.Remember(seen);
    venue->nodes[seen.mac] = node;
    if (r.viaUdp) venue->overUdp.insert(seen.mac);
    if (venue->watching) venue->watch.Track(seen, true);
    if (venue->watching && !venue->watch.Online(seen.mac)) {
      m_tree->SetItemTextColour(node, kOfflineText);
    }
  }
  if (!venue->nodes.empty()) {
    if (const Outcome saved = venue->store.Save(); !saved.Ok())
      AppendLog(wxString::Format(_("Remembered boxes: %s\n"), FromNarrow(saved.text.c_str())));
  }
  RefreshInventoryRows();
}

std::vector<InventoryRow> COXEditorBaseFrame::InventoryRows() const {
  std::vector<InventoryRow> rows;
  for (const auto& [mac, box] : venue->store.Boxes()) {
    InventoryRow row;
    row.box = box;
    row.inTree = venue->nodes.count(mac) != 0;
    row.status = !row.inTree                ? BoxStatus::kOffline
                 : !venue->watching         ? BoxStatus::kNotChecked
                 : venue->watch.Online(mac) ? BoxStatus::kOnline
                                            : BoxStatus::kOffline;
    rows.push_back(std::move(row));
  }
  return rows;
}

void COXEditorBaseFrame::RefreshInventoryRows() {
  if (venue->window != nullptr && venue->window->IsShown()) venue->window->SetRows(InventoryRows());
}

void COXEditorBaseFrame::SetWatchInterval(int seconds) {
  venue->interval = std::max(2, std::min(60, seconds));
  if (venue->watching) venue->timer.Start(venue->interval * 1000);
}

void COXEditorBaseFrame::SetWatching(bool on) {
  venue->watching = on;
  GetMenuBar()->Check(venue->watchMenuId, on);
  if (!on) {
    venue->timer.Stop();
    venue->watcher.Stop();
    venue->watch = BoxWatch();
    for (const auto& [mac, node] : venue->nodes) m_tree->SetItemTextColour(node, wxNullColour);
    RefreshInventoryRows();
    return;
  }
  for (const auto& [mac, node] : venue->nodes) {
    const auto box = venue->store.Boxes().find(mac);
    if (box != venue->store.Boxes().end()) venue->watch.Track(box->second, true);
  }
  venue->timer.Start(venue->interval * 1000);
  RefreshInventoryRows();
}

// The boxes the program talks to otherwise: an open editor's, a monitor's.
std::set<uint32_t> COXEditorBaseFrame::BusyAddresses() const {
  std::set<uint32_t> busy;
  editors.ForEachShownBox([&](uint32_t address) { busy.insert(address); });
  BoxRecord r;
  if ((dioMonitor || aioMonitor || dmxMonitor) && BoxTableGet(selectedBox, r)) {
    busy.insert(r.probedAddress);
  }
  return busy;
}

// One check of every box of the tree, started by the watch timer.  None
// while a scan or a firmware transfer runs, nor while the last is under way.
void COXEditorBaseFrame::WatchRound() {
  if (!venue->watching || venue->watcher.Running() || ProbeRunning() || TransferRunning()) return;
  const std::set<uint32_t> busy = BusyAddresses();
  std::vector<uint32_t> tcp, udp;
  std::vector<std::string> skipped;
  for (const auto& [mac, node] : venue->nodes) {
    const RememberedBox* box = venue->watch.Box(mac);
    if (box == nullptr) continue;
    if (busy.count(box->address) != 0) {
      skipped.push_back(mac);
    } else {
      (venue->overUdp.count(mac) != 0 ? udp : tcp).push_back(box->address);
    }
  }
  if (tcp.empty() && udp.empty() && skipped.empty()) return;
  venue->watcher.StartRound(std::move(tcp), std::move(udp), static_cast<unsigned>(replyTime),
                            [this, skipped](WatchRoundResult round) {
                              if (!round.cancelled) TakeWatchRound(round, skipped);
                            });
}

void COXEditorBaseFrame::TakeWatchRound(const WatchRoundResult& round,
                                        const std::vector<std::string>& skipped) {
  const WallSeconds now = WallNow();
  std::vector<RememberedBox> answered;
  for (const BoxRecord& r : round.answered) {
    answered.push_back(WatchedBox(r, venue->store, chosenInterface, now));
    venue->store.Remember(answered.back());
  }
  venue->dirty = venue->dirty || !answered.empty();
  // The boxes a backup, comparison or restore was talking to: as they were.
  std::vector<std::string> held;
  for (const auto& [mac, node] : venue->nodes) {
    const RememberedBox* box = venue->watch.Box(mac);
    if (box && std::count(round.held.begin(), round.held.end(), box->address) != 0) {
      held.push_back(mac);
    }
  }
  const std::vector<WatchChange> changes = venue->watch.Check(answered, skipped, now, held);
  for (const WatchChange& change : changes) {
    // The formats in the window's language, in UTF-8 both ways.
    const std::string line =
        WatchChangeText(change, Utf8(TranslatedText(kWatchAnswersAgain)).c_str(),
                        Utf8(TranslatedText(kWatchStoppedAnswering)).c_str());
    AppendLog(FromUtf8(line.c_str()) + "\n");
    const auto node = venue->nodes.find(change.box.mac);
    if (node != venue->nodes.end()) {
      m_tree->SetItemTextColour(node->second, change.online ? wxNullColour : kOfflineText);
    }
  }
  if (!changes.empty()) {
    if (venue->store.Save().Ok()) venue->dirty = false;
  }
  RefreshInventoryRows();
}

bool COXEditorBaseFrame::BoxShownOffline(const std::string& mac) const {
  const auto it = venue->nodes.find(mac);
  return it != venue->nodes.end() && m_tree->GetItemTextColour(it->second) == kOfflineText;
}

}  // namespace ostrix
