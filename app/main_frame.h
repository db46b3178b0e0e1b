// The main window: device tree, box properties, scan, log, and the actions
// on the selected box.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/treebase.h>

#include "app/dispatch.h"
#include "app/editor_table.h"
#include "app/fast_scan.h"
#include "app/main_frame_layout.h"
#include "app/scan_thread.h"
#include "protocol/document/write_history.h"
#include "protocol/model/net_interfaces.h"

namespace ostrix {

class CDMXMonitorDlg;
class CDIOMonitorDlg;
class CAIOMonitorDlg;
class CUploadWizardFrame;
class BackupTableDialog;
class BoxTableFrame;
struct Backup;
class VenueFindingsDialog;
class BackgroundVenueCheck;
struct VenueBox;
struct FindingPlace;
struct InventoryRow;
struct WatchRoundResult;

// The question asked before closing the program ends a running firmware
// transfer ("Yes" closes, "No" keeps it running).
extern const char* const kEndTransferQuestion;
extern const char* const kEndTransferCaption;

class COXEditorBaseFrame : public COXEditorBaseEditFrame {
 public:
  // The boot loader's endpoint (192.168.0.253:61166 on a real network) is
  // taken from OSTRIX_BOOTLOADER ("address:port") when that is set, so the
  // upload can be tried against the box emulator.
  explicit COXEditorBaseFrame(wxWindow* parent);
  ~COXEditorBaseFrame() override;

  void FillTree();
  void ShowBoxProperties(int index);
  void AppendLog(const wxString& text);

  // State, readable by tests.
  int SelectedBox() const { return selectedBox; }
  int SelectedElement() const { return selectedElement; }
  int ReplyTime() const { return replyTime; }
  bool Scanning() const { return scan.Scanning(); }
  // A pass under way or the scan thread still in one, or a fast scan: a new
  // scan, "Add Box" and "Fast scan" do nothing until it is over.  An aborted
  // pass or fast scan is over within a few milliseconds.
  bool ProbeRunning() const;
  bool TreeRefreshPending() const { return scan.TreeRefreshPending(); }
  bool FastScanning() const { return fastScan.Running(); }
  int FastScanMenuId() const { return fastScanMenuId; }
  // "Network" -> "Interface": the menu id of "Automatic" (index 0) and of
  // each listed interface (index 1 on); the interfaces in menu order.
  int InterfaceMenuId(size_t index) const { return interfaceMenuIds.at(index); }
  const std::vector<NetInterface>& MenuInterfaces() const { return menuInterfaces; }
  wxTreeItemId RootItem() const { return rootItem; }
  ostrix::CUploadWizardFrame* Wizard() const { return wizard; }
  uint32_t BootLoaderAddress() const { return bootAddress; }
  uint16_t BootLoaderPort() const { return bootPort; }
  // Where the wizards made from now on look for the boot loader.
  void SetBootLoader(uint32_t address, uint16_t port);
  // The wizard the timer steps is transferring a firmware.
  bool TransferRunning() const;
  // "Tools" -> "Back up boxes...": every box of the tree into `folder`, with
  // progress and a summary; "Compare with backup...": the table of values
  // that differ between the boxes and the backup in `folder`.
  void BackUpBoxes(const wxString& folder);
  void CompareBoxesWithBackup(const wxString& folder);
  // "Tools" -> "Restore boxes...": the boxes of the tree matched by MAC
  // address, a preview, then the chosen boxes written.
  void RestoreBoxes(const wxString& folder);
  int RestoreMenuId() const { return restoreMenuId; }
  // A box node's context menu: "Save settings..." (the box's document into
  // one file), "Load settings..." (one document into the box, with the
  // restore's preview and checks).
  void SaveBoxSettings(int index, const wxString& file);
  void LoadBoxSettings(int index, const wxString& file);
  // "History..." of a box node's context menu: the box's history window;
  // its "Revert to before this change" runs the restore's preview and
  // write with the entry's values before (app/history_window.cpp).
  void ShowBoxHistory(int index);
  void RevertBox(int index, const HistoryEntry& entry);
  int HistoryMenuId() const { return historyMenuId; }
  int BackupMenuId() const { return backupMenuId; }
  int CompareMenuId() const { return compareMenuId; }
  // The comparison's table while it is shown.
  BackupTableDialog* TableDialog() const { return tableDialog; }
  // "Tools" -> "Check venue…": the boxes of the tree read (progress, Cancel)
  // and checked against each other, the findings in a window of their own;
  // "Apply settings to boxes…": one document into every box of the tree of
  // its type (fields, numbering, preview, checks, write, result per box).
  void CheckVenueOfTree();
  void ApplySettingsToBoxes(const wxString& file);
  int CheckVenueMenuId() const { return checkVenueMenuId; }
  int ApplyMenuId() const { return applyMenuId; }
  VenueFindingsDialog* VenueDialog() const { return venueDialog; }
  // The venue checks that a fast scan starts when it ends are under way.
  bool VenueCheckRunning() const;
  // The window's 100 ms timer is running.
  bool TimerRunning() const { return m_timer.IsRunning(); }
  // "Tools" -> "Box table..." (main_frame_box_table.cpp): the table window, made
  // on first use and hidden when closed; null before.
  void ShowBoxTable();
  BoxTableFrame* BoxTableWindow() const;
  int BoxTableMenuId() const;
  // "Network" -> "Watch boxes": every box of the tree checked each interval
  // (2 to 60 s) while on; offline boxes' nodes drawn in grey.
  void SetWatching(bool on);
  void SetWatchInterval(int seconds);
  bool Watching() const;
  int WatchInterval() const;
  int WatchMenuId() const;
  bool WatchRoundRunning() const;
  // The box node of this MAC address is drawn as offline.
  bool BoxShownOffline(const std::string& mac) const;

  // The editors, each made (hidden) when it is first opened: until then a
  // null pointer.  Their controls cost memory and, through GTK's theme, an
  // image library's pages, so the main window starts without them.
  // CreateEditors makes every one not made yet (the layout check, the
  // screenshots).
  void CreateEditors();
  // The editor of `choice` when it has been made, else null.
  wxFrame* Editor(ostrix::EditorChoice choice) const { return editors.Find(choice); }
  ostrix::CUploadWizardFrame* wizard = nullptr;

  // The monitor dialog being shown, polled by the timer.
  ostrix::CDIOMonitorDlg* dioMonitor = nullptr;
  ostrix::CAIOMonitorDlg* aioMonitor = nullptr;
  ostrix::CDMXMonitorDlg* dmxMonitor = nullptr;

 protected:
  void OnCloseFrame(wxCloseEvent& event) override;
  void OnReplyTime250(wxCommandEvent& event) override;
  void OnReplyTime500(wxCommandEvent& event) override;
  void OnReplyTime1000(wxCommandEvent& event) override;
  void OnReplyTime2000(wxCommandEvent& event) override;
  void OnExit(wxCommandEvent& event) override;
  void OnFirmwareUploader(wxCommandEvent& event) override;
  void OnAbout(wxCommandEvent& event) override;
  void OnTreeItemActivated(wxTreeEvent& event) override;
  void OnTreeSelChanged(wxTreeEvent& event) override;
  void OnScanNetwork(wxCommandEvent& event) override;
  void OnAbortScan(wxCommandEvent& event) override;
  void OnStartOctet1(wxCommandEvent& event) override;
  void OnStartOctet2(wxCommandEvent& event) override;
  void OnStartOctet3(wxCommandEvent& event) override;
  void OnAddBox(wxCommandEvent& event) override;
  void OnUploadNetwork(wxCommandEvent& event) override;
  void OnRestartBox(wxCommandEvent& event) override;
  void OnMonitor(wxCommandEvent& event) override;
  void OnClearLog(wxCommandEvent& event) override;
  void OnTimer(wxTimerEvent& event) override;

 private:
  // The editors made so far, by group (app/editor_table.h).
  ostrix::EditorTable editors{this};

  void SetReplyTime(int index);
  // The choices of the last session (see ui/settings_store.h), each one
  // taken only when it is valid; and their saving as the window closes.
  void RestoreChoices();
  void SaveChoices();
  void MirrorStartOctet(int index);
  void AddBoxNodes(int index);
  void AddSlotNodes(const wxTreeItemId& cpu, int appType, const uint8_t (&modules)[8][2],
                    wxTreeItemId (&elements)[8], int& count);
  void OpenEditor(ostrix::EditorChoice choice);
  void ShowMonitor(ostrix::MonitorChoice choice, const ostrix::BoxRecord& r, int socket);
  void StopScanThread();
  bool ReadScanRange(uint32_t& first, uint32_t& end);
  void OnFastScan(wxCommandEvent& event);
  // "Network" -> "Interface": Automatic and one radio item per IPv4
  // interface that is up.  Choosing one makes it every socket's and fills
  // the scan range and the first three octets of "Add Box" from its network.
  void BuildInterfaceMenu(wxMenu* network);
  void OnInterface(wxCommandEvent& event);
  void ChooseInterface(size_t index, bool fillAddresses);
  // Before an action that talks to boxes: false, after a message box that
  // says why, when the chosen interface cannot be used now.
  bool InterfaceUsable();
  void AddBackupMenuItems();
  bool ChooseBackupFolder(const wxString& message, wxString& folder);
  void RememberBackupFolder(const wxString& folder);
  // `partial`: the documents hold some groups only (a history entry): the
  // values they lack are no change.
  void RestoreFromBackup(Backup& backup, const wxString& caption,
                         const std::vector<BoxRecord>& boxes, bool partial = false);
  // "Tools" -> "Keep a history of writes" (app/history_window.cpp).
  void AddHistoryMenuItem();
  void OnTreeItemMenu(wxTreeEvent& event);
  void AddVenueMenuItems();
  void CheckVenueAfterScan();
  // Selects the node of a finding's box (its setting's node) and, for a
  // setting, opens its editor.
  void GoToFinding(const VenueBox& box, const FindingPlace& place);
  struct Venue;
  struct InventoryDeleter {
    void operator()(Venue* venue) const;
  };
  void AddBoxTableMenuItems();
  void StopWatching();
  // Ends a watch round under way at once (its answers are dropped), so that
  // a scan, an editor or a monitor about to start finds the local UDP port
  // free and the boxes unasked.
  void EndWatchRound();
  void SaveInventory();
  void SelectBoxNode(const std::string& mac);
  void RememberTreeBoxes();
  std::vector<InventoryRow> InventoryRows() const;
  void RefreshInventoryRows();
  std::set<uint32_t> BusyAddresses() const;
  void WatchRound();
  void TakeWatchRound(const WatchRoundResult& round, const std::vector<std::string>& skipped);
  void CollectFastScan();
  // The timer runs while something needs its ticks (a scan, a fast scan, a
  // tree to rebuild, a transfer, a monitor) and stops when nothing does.
  bool TimerNeeded() const;
  void KeepTimer();

  int selectedBox = -1;
  int selectedElement = -1;
  int replyTime = 500;
  wxTreeItemId rootItem;
  bool fillingTree = false;
  bool closing = false;
  ScanThread scan;
  ostrix::FastScan fastScan;
  int fastScanMenuId = wxID_NONE;
  std::vector<NetInterface> menuInterfaces;
  std::vector<int> interfaceMenuIds;
  std::string chosenInterface;  // its name; "" for Automatic
  int backupMenuId = wxID_NONE;
  int compareMenuId = wxID_NONE;
  int restoreMenuId = wxID_NONE;
  int historyMenuId = wxID_NONE;
  BackupTableDialog* tableDialog = nullptr;
  int checkVenueMenuId = wxID_NONE;
  int applyMenuId = wxID_NONE;
  VenueFindingsDialog* venueDialog = nullptr;
  std::shared_ptr<BackgroundVenueCheck> venueCheck;  // its thread joined as it goes
  uint32_t bootAddress = 0xC0A800FD;                 // 192.168.0.253
  std::unique_ptr<Venue, InventoryDeleter> venue;
  uint16_t bootPort = 61166;
};

}  // namespace ostrix
