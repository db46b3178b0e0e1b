// Live values of the eight channels of an analog I/O module in one slot of
// an I/O rack, as level bars with their values underneath.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxStaticText;

namespace ostrix {

class CAIOMonitorDlg : public wxDialog {
 public:
  static constexpr int kChannels = 8;

  // `socket` is a connected TCP socket to the rack; the dialog polls it but
  // never closes it.  `slot` is the rack slot, 0..7.
  CAIOMonitorDlg(wxWindow* parent, int socket, int slot, const wxString& title,
                 wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition);

  // One read of the slot's values; the main window calls it every 100 ms
  // while the dialog runs.  After a failed read it does nothing more.
  void Poll();

  // Draws the bars of the stored values (what a paint shows).
  void DrawBars(wxDC& dc) const;

  int Socket() const { return socket_; }
  int Slot() const { return slot_; }
  const uint8_t* Values() const { return values_; }
  wxStaticText* ValueLabel(int channel) const { return valueLabels_[channel]; }
  wxStaticText* ChannelLabel(int channel) const { return channelLabels_[channel]; }
  wxButton* DoneButton() const { return done_; }

 private:
  void OnPaint(wxPaintEvent& event);

  int socket_;
  int slot_;
  uint8_t values_[kChannels] = {};
  wxButton* done_ = nullptr;
  wxStaticText* valueLabels_[kChannels] = {};
  wxStaticText* channelLabels_[kChannels] = {};
};

}  // namespace ostrix
