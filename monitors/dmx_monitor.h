// Live levels of sixteen DMX channels of a DMX box, paged in blocks of
// sixteen through the 512 channels, from the box's DMX output or input.
#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxRadioButton;
class wxStaticText;

namespace ostrix {

constexpr int kDmxBlockCount = 32;  // blocks 0..31 of 16 channels
constexpr int kDmxBlockChannels = 16;

// The block "<" and ">" lead to from `block`; unchanged at either end.
int DmxPreviousBlock(int block);
int DmxNextBlock(int block);
// Number shown under column `column` (0..15) of block `block`: 1..512.
int DmxChannelNumber(int block, int column);

class CDMXMonitorDlg : public wxDialog {
 public:
  // `socket` is a connected TCP socket to the box; the dialog polls it but
  // never closes it.
  CDMXMonitorDlg(wxWindow* parent, int socket, const wxString& title, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition);

  // One read of the shown block; the main window calls it every 100 ms
  // while the dialog runs.  After a failed read it does nothing more.
  void Poll();

  // Draws the bars of the stored levels (what a paint shows).
  void DrawBars(wxDC& dc) const;

  int Socket() const { return socket_; }
  int Block() const { return block_; }
  const uint8_t* Levels() const { return levels_; }
  wxButton* DoneButton() const { return done_; }
  wxButton* PreviousButton() const { return previous_; }
  wxButton* NextButton() const { return next_; }
  wxRadioButton* OutputRadio() const { return output_; }
  wxRadioButton* InputRadio() const { return input_; }
  wxStaticText* LevelLabel(int column) const { return levelLabels_[column]; }
  wxStaticText* ChannelLabel(int column) const { return channelLabels_[column]; }

 private:
  void OnPreviousBlock(wxCommandEvent& event);
  void OnNextBlock(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void ShowBlock(int block);

  int socket_;
  uint8_t levels_[kDmxBlockChannels] = {};
  int block_ = 0;
  wxButton* done_ = nullptr;
  wxButton* previous_ = nullptr;
  wxButton* next_ = nullptr;
  wxRadioButton* output_ = nullptr;
  wxRadioButton* input_ = nullptr;
  wxStaticText* levelLabels_[kDmxBlockChannels] = {};
  wxStaticText* channelLabels_[kDmxBlockChannels] = {};
};

}  // namespace ostrix
