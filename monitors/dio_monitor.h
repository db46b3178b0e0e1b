// Live on/off states of the eight channels of a digital I/O module in one
// slot of an I/O rack, as eight lamps.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;

namespace ostrix {

constexpr int kSlotChannels = 8;

// A channel's lamp is lit for any non-zero value byte.
constexpr bool LampLit(uint8_t value) { return value != 0; }

class CDIOMonitorDlg : public wxDialog {
 public:
  // `socket` is a connected TCP socket to the rack; the dialog polls it but
  // never closes it.  `slot` is the rack slot, 0..7.
  CDIOMonitorDlg(wxWindow* parent, int socket, int slot, const wxString& title,
                 wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition);

  // One read of the slot's values; the main window calls it every 100 ms
  // while the dialog runs.  After a failed read it does nothing more.
  void Poll();

  int Socket() const { return socket_; }
  int Slot() const { return slot_; }
  // True when channel `channel` (0..7) shows its "on" image.
  bool LampShownOn(int channel) const;
  wxStaticBitmap* OnLamp(int channel) const { return onLamps_[channel]; }
  wxStaticBitmap* OffLamp(int channel) const { return offLamps_[channel]; }
  wxStaticText* ChannelLabel(int channel) const { return channelLabels_[channel]; }
  wxButton* DoneButton() const { return done_; }

 private:
  int socket_;
  int slot_;
  wxButton* done_ = nullptr;
  wxStaticBitmap* onLamps_[kSlotChannels] = {};
  wxStaticBitmap* offLamps_[kSlotChannels] = {};
  wxStaticText* channelLabels_[kSlotChannels] = {};
};

}  // namespace ostrix
