// Editor of one port of a serial box (application types 3 and 19):
// physical layer, speed, character format and inter-character time.  Bad
// values read from the box or typed by the user are repaired with a warning
// rather than refused.
#pragma once

#include <cstdint>

#include <wx/frame.h>

#include "editors/editor_common.h"

class wxButton;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

namespace ostrix {

class COXEditorSerialPortEditFrame : public wxFrame {
 public:
  explicit COXEditorSerialPortEditFrame(wxWindow* parent, wxWindowID id = wxID_ANY,
                                        const wxString& title = "LX70 Port Configuration",
                                        const wxPoint& pos = wxDefaultPosition,
                                        const wxSize& size = wxSize(392, 298),
                                        long style = ostrix::EditorFrameStyle());

  wxRadioButton* m_rs232;
  wxRadioButton* m_rs422;
  wxRadioButton* m_rs485;
  wxTextCtrl* m_speed;
  wxChoice* m_dataBits;  // position + 5 = data bits
  wxChoice* m_stopBits;  // position + 1 = stop bits code
  wxChoice* m_parity;    // position = parity code
  wxTextCtrl* m_interCharacterTime;
  wxButton* m_upload;

 protected:
  virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
  virtual void OnUpload(wxCommandEvent& event) { event.Skip(); }
};

// The box holds its speed as a divisor of 230400 bit/s.
constexpr unsigned kSerialClock = 230400;
// Speed shown for a divisor; 1200 for a divisor of 0.
unsigned SpeedOfDivisor(uint16_t divisor);
// Divisor sent for a speed of at least 1, capped at 65535.  A speed above
// 230400 gives 0, which the box reports back as 1200.
uint16_t DivisorOfSpeed(int speed);

// A typed value as the upload sends it; `repaired` when it was replaced by
// its default (the upload then warns and goes on).
struct RepairedValue {
  int value;
  bool repaired;
};
// Speed below 1 -> 1200.
RepairedValue RepairSpeed(int speed);
// Inter-character time outside 0..65535 -> 0.
RepairedValue RepairInterCharacterTime(int value);

// Choice positions for the values read from the box, with a flag telling
// whether the value was unknown (and the default chosen with a warning).
struct ChoiceOfValue {
  int position;
  bool unknown;
};
ChoiceOfValue DataBitsChoice(uint8_t dataBits);
ChoiceOfValue StopBitsChoice(uint8_t stopBits);
ChoiceOfValue ParityChoice(uint8_t parity);

extern const Message kSerialPortReadFailed;
extern const Message kSerialPortUnknownDataBits;
extern const Message kSerialPortUnknownStopBits;
extern const Message kSerialPortUnknownParity;
extern const Message kSerialPortInvalidSpeed;
extern const Message kSerialPortInvalidInterCharacter;
extern const Message kSerialPortWriteFailed;
extern const Message kSerialPortUploaded;

class CSerialPortEditorFrame : public COXEditorSerialPortEditFrame {
 public:
  explicit CSerialPortEditorFrame(wxWindow* parent);

  // `element`: the port's 0-based position under the box's CPU.
  void ReadFromBox(uint32_t address, int element, unsigned replyTime);

  uint32_t BoxAddress() const { return link_.address; }
  unsigned ReplyTime() const { return link_.replyTime; }
  int Port() const { return port_; }

 protected:
  void OnClose(wxCloseEvent& event) override;
  void OnUpload(wxCommandEvent& event) override;

 private:
  ostrix::BoxLink link_;
  int port_ = -1;  // no port opened yet
};

}  // namespace ostrix
