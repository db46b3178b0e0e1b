// Controls, menu, layout and timer of the main window.  Every control's
// event goes to a virtual handler that only lets the event pass; the main
// window class overrides them.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

class wxButton;
class wxMenuItem;
class wxStaticText;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

namespace ostrix {

// Command ids for the menu items, the upload button and the timer, all held in one block from 2000
// up so they stay clear of one another.
constexpr int ID_MENU_EXIT = 2000;
constexpr int ID_MENU_FIRMWARE_UPLOADER = 2001;
constexpr int ID_MENU_ABOUT = 2002;
constexpr int ID_UPLOAD_NETWORK = 2003;
constexpr int ID_MAIN_TIMER = 2004;

class COXEditorBaseEditFrame : public wxFrame {
 public:
  // The default style leaves out wxRESIZE_BORDER and wxMAXIMIZE_BOX, so the user cannot resize or
  // maximize the window, and its layout only has to fit the given 748 by 633 size.
  explicit COXEditorBaseEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                  const wxString& title = "Ostrix Editor",
                                  const wxPoint& pos = wxDefaultPosition,
                                  const wxSize& size = wxSize(748, 633),
                                  long style = wxCAPTION | wxMINIMIZE_BOX | wxCLOSE_BOX |
                                               wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~COXEditorBaseEditFrame() override;

  // Controls (public so that tests can drive the window as a user would).
  wxTreeCtrl* m_tree = nullptr;
  wxButton* m_scanButton = nullptr;
  wxButton* m_abortButton = nullptr;
  // Each of these three rows is four text boxes, indexed 0 to 3, one box an octet; the
  // OnStartOctet handlers belong to the first three boxes of m_start.
  wxTextCtrl* m_start[4] = {};
  wxTextCtrl* m_end[4] = {};
  wxTextCtrl* m_manual[4] = {};
  wxButton* m_addBoxButton = nullptr;
  wxStaticText* m_appTypeValue = nullptr;
  wxStaticText* m_firmwareValue = nullptr;
  wxStaticText* m_macValue = nullptr;
  wxTextCtrl* m_address = nullptr;
  wxTextCtrl* m_mask = nullptr;
  wxTextCtrl* m_gateway = nullptr;
  wxTextCtrl* m_tcpPort = nullptr;
  wxTextCtrl* m_tcpMirrorPort = nullptr;
  wxTextCtrl* m_udpPort = nullptr;
  wxButton* m_uploadButton = nullptr;
  wxTextCtrl* m_log = nullptr;
  wxButton* m_restartButton = nullptr;
  wxButton* m_monitorButton = nullptr;
  wxButton* m_clearLogButton = nullptr;
  // Menu items kept so that the checked one can be changed later; they are in the same order as
  // the OnReplyTime250 to OnReplyTime2000 handlers.
  wxMenuItem* m_replyTimeItems[4] = {};  // 0.25 s, 0.5 s, 1 s, 2 s
  // A member rather than a pointer, so it lives and dies with the frame; its events go to OnTimer.
  wxTimer m_timer;

 protected:
  // Calling event.Skip() lets the event go on to the next handler or to the default one. For the
  // close event, that default destroys the frame, so a frame that does not override OnCloseFrame
  // closes as usual.
  virtual void OnCloseFrame(wxCloseEvent& event) { event.Skip(); }
  virtual void OnReplyTime250(wxCommandEvent& event) { event.Skip(); }
  virtual void OnReplyTime500(wxCommandEvent& event) { event.Skip(); }
  virtual void OnReplyTime1000(wxCommandEvent& event) { event.Skip(); }
  virtual void OnReplyTime2000(wxCommandEvent& event) { event.Skip(); }
  virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
  virtual void OnFirmwareUploader(wxCommandEvent& event) { event.Skip(); }
  virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
  // These two handlers have no inline body, unlike their neighbours, so their base behaviour is
  // more than letting the event pass.
  virtual void OnTreeItemActivated(wxTreeEvent& event);
  virtual void OnTreeSelChanged(wxTreeEvent& event);
  virtual void OnScanNetwork(wxCommandEvent& event) { event.Skip(); }
  virtual void OnAbortScan(wxCommandEvent& event) { event.Skip(); }
  virtual void OnStartOctet1(wxCommandEvent& event) { event.Skip(); }
  virtual void OnStartOctet2(wxCommandEvent& event) { event.Skip(); }
  virtual void OnStartOctet3(wxCommandEvent& event) { event.Skip(); }
  virtual void OnAddBox(wxCommandEvent& event) { event.Skip(); }
  virtual void OnUploadNetwork(wxCommandEvent& event) { event.Skip(); }
  virtual void OnRestartBox(wxCommandEvent& event) { event.Skip(); }
  virtual void OnMonitor(wxCommandEvent& event) { event.Skip(); }
  virtual void OnClearLog(wxCommandEvent& event) { event.Skip(); }
  virtual void OnTimer(wxTimerEvent& event) { event.Skip(); }

 private:
  // Builders that each window needs, called once when it is made; BuildControls hands each panel
  // builder the column it fills.
  void BuildMenu();
  void BuildControls();
  // One builder a panel, each adding its controls to the column it is given.
  void BuildTree(wxSizer* column);
  void BuildScanBox(wxSizer* column);
  void BuildManualBox(wxSizer* column);
  void BuildProperties(wxSizer* column);
  void BuildLogAndActions(wxSizer* column);
  void OnFirstShow(wxShowEvent& event);
  // Binds each control's event to its virtual handler, so that the main window's overrides receive
  // them.
  void ConnectHandlers();

  bool octetBoxesMeasured_ = false;
};

}  // namespace ostrix
