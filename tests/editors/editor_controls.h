// The tests' view of the editors' controls: the layout classes keep their
// controls to themselves and name EditorControls their friend.  A test writes
// Controls(window).m_upload where it would have written window->m_upload.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "editors/dmx_editor.h"
#include "editors/io_artnet_editor.h"
#include "editors/io_cpu_editor.h"
#include "editors/io_slot_editor.h"
#include "editors/midi_device_editor.h"
#include "editors/rtp_port_editor.h"
#include "editors/serial_device_editor.h"
#include "editors/serial_port_editor.h"
#include "editors/ump_endpoint_editor.h"

namespace ostrix::test {

// Each nested struct copies, at the moment Of is called, the pointers to one window class's
// controls under the same member names, so a test reaches them without friend access of its own.
// The copies are raw pointers into the window and stay good only while the window lives. Of is
// overloaded on the window's class, which is how Controls picks the right struct.
struct EditorControls {
  struct Dmx {
    wxRadioButton *m_protocolOstrix, *m_protocolArtNet, *m_protocolModbus;
    wxTextCtrl *m_universeIn, *m_universeOut;
    wxButton* m_upload;
  };
  // Braced initialization fills the struct by position, so the order here has to follow the member
  // order of Dmx. Swapping two pointers of the same type would still compile and hand a test the
  // wrong control.
  static Dmx Of(const COXEditorDMXEditFrame& w) {
    return {w.m_protocolOstrix, w.m_protocolArtNet, w.m_protocolModbus,
            w.m_universeIn,     w.m_universeOut,    w.m_upload};
  }

  struct IOCpu {
    wxRadioButton *m_tcp, *m_udp;
    wxTextCtrl *m_destinationAddress, *m_destinationPort;
    wxButton* m_upload;
  };
  static IOCpu Of(const COXEditorIOCPUEditFrame& w) {
    return {w.m_tcp, w.m_udp, w.m_destinationAddress, w.m_destinationPort, w.m_upload};
  }

  struct IOArtNet {
    wxTextCtrl *m_baseChannel, *m_universeIn, *m_universeOut;
    wxButton* m_upload;
  };
  static IOArtNet Of(const COXEditorIOArtnetEditFrame& w) {
    return {w.m_baseChannel, w.m_universeIn, w.m_universeOut, w.m_upload};
  }

  struct IOSlot {
    wxTextCtrl* m_timeout;
    wxCheckBox* m_disableTimeout;
    wxButton* m_upload;
  };
  static IOSlot Of(const COXEditorIOSlotEditFrame& w) {
    return {w.m_timeout, w.m_disableTimeout, w.m_upload};
  }

  struct SerialDevice {
    // Points at the first of the window's profile buttons, which tests read by index; it borrows
    // the window's storage rather than copying the buttons.
    wxRadioButton* const* m_profile;
    wxTextCtrl *m_targetAddress, *m_redundantAddress, *m_destinationPort;
    wxButton* m_upload;
  };
  static SerialDevice Of(const COXEditorSerialMasterEditFrame& w) {
    return {w.m_profile, w.m_targetAddress, w.m_redundantAddress, w.m_destinationPort, w.m_upload};
  }

  struct SerialPort {
    wxRadioButton *m_rs232, *m_rs422, *m_rs485;
    wxTextCtrl* m_speed;
    wxChoice *m_dataBits, *m_stopBits, *m_parity;
    wxTextCtrl* m_interCharacterTime;
    wxButton* m_upload;
  };
  static SerialPort Of(const COXEditorSerialPortEditFrame& w) {
    return {w.m_rs232,    w.m_rs422,    w.m_rs485,  w.m_speed,
            w.m_dataBits, w.m_stopBits, w.m_parity, w.m_interCharacterTime,
            w.m_upload};
  }

  struct MidiPorts {
    wxRadioButton *m_profilePeer, *m_profileStandard, *m_profileSimple;
    // Like m_controlPort and m_midiOut, this is indexed [0] and [1] for the window's two columns.
    wxTextCtrl* const* m_controlPort;
    wxTextCtrl* const* m_midiIn;
    wxTextCtrl* const* m_midiOut;
    wxTextCtrl *m_target, *m_redundant;
    // Null on the MIDI/UDP window, which has no such check box, so callers test it before using
    // it.
    wxCheckBox* m_fullMtc;
    wxTextCtrl* m_name;
    wxButton* m_upload;
  };
  static MidiPorts Of(const COXEditorMidiPortsEditFrame& w) {
    return {w.m_profilePeer, w.m_profileStandard, w.m_profileSimple, w.m_controlPort, w.m_midiIn,
            w.m_midiOut,     w.m_target,          w.m_redundant,     w.m_fullMtc,     w.m_name,
            w.m_upload};
  }

  struct RtpPort {
    wxTextCtrl *m_help, *m_hostPort, *m_sessionName;
    wxButton* m_upload;
  };
  static RtpPort Of(const CRTPMIDIEditorFrame& w) {
    // The window's m_name fills m_sessionName here, because by position it is the third field.
    return {w.m_help, w.m_hostPort, w.m_name, w.m_upload};
  }

  struct UmpEndpoint {
    wxTextCtrl* m_name;
    wxButton* m_upload;
  };
  static UmpEndpoint Of(const CLX60EditorFrame& w) { return {w.m_name, w.m_upload}; }
};

// The trailing return type makes each overload drop out when Of has no match: a frame pointer fits
// only this one, a frame reference only the next, and a holder with get() only the last.
template <class Window>
auto Controls(const Window* window) -> decltype(EditorControls::Of(*window)) {
  return EditorControls::Of(*window);
}
template <class Window>
auto Controls(const Window& window) -> decltype(EditorControls::Of(window)) {
  return EditorControls::Of(window);
}

// A test's holder of a window (Editor<Frame> of the TCP editor tests).
template <class Holder>
auto Controls(const Holder& holder) -> decltype(EditorControls::Of(*holder.get())) {
  return EditorControls::Of(*holder.get());
}

}  // namespace ostrix::test
