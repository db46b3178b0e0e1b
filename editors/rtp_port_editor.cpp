/*
 * Supplies the port kind that the network-MIDI element editor runs on: its titles, labels and
 * length limits, and three functions that map the window's form onto RtpPortGroup settings and
 * read, check or write them through the group table. Reading keeps the session name's bytes
 * exactly as received. The kind decodes those bytes with NameFromUtf8 and encodes typed text with
 * NarrowText.
 */
#include "editors/rtp_port_editor.h"

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"

namespace ostrix {

const char* const kRtpHelpText = wxTRANSLATE(
    "Enter the IP address and control port number of remote device to automatically open a "
    "RUD-AZER Izor session at startup.\nFormat to use is IP1.IP2.IP3.IP4:Port\n(E.g : "
    "192.168.0.200:5004)\n\nEnter 0.0.0.0 or clear the edition box to disable session "
    "initiator\nDefaut port number is 5004 if no value is entered for the port.");

namespace {

// Characters the session name's box takes.
constexpr unsigned long kSessionNameChars = 24;

// The element index becomes the port, and the remote and name bytes pass through unchanged, so the
// check and the write see exactly what the form holds.
RtpPortSettings SettingsOfForm(const MidiElementForm& form) {
  RtpPortSettings s;
  s.port = form.element;
  s.remote = form.remote;
  s.sessionName = form.name;
  return s;
}

Outcome ReadPort(const GroupLink& box, MidiElementForm& form) {
  RTPMIDIParameters record;
  const Outcome read = ReadGroup<RtpPortGroup>(box, form.element, record);
  if (!read.Ok()) return read;
  // The remote text is derived from the record by RtpPortSettingsOfRecord, using the port index,
  // rather than taken straight from a record field.
  form.remote = RtpPortSettingsOfRecord(form.element, record).remote;
  form.name = record.sessionName;  // as received: the window decodes it itself
  return read;
}

const char* CheckPort(const MidiElementForm& form) { return CheckRtpPort(SettingsOfForm(form)); }

// No firmware check here: the read that opened the window made it.
Outcome WritePort(const GroupLink& box, const MidiElementForm& form) {
  return WriteGroup<RtpPortGroup>(box, SettingsOfForm(form));
}

}  // namespace

const MidiElementEditorKind kRtpPortEditorKind = {
    wxTRANSLATE("RUD-AZER Izor Configuration"),
    402,
    285,
    kRtpHelpText,
    wxTRANSLATE("Host/Port"),
    wxTRANSLATE("Bonjour / Session name"),
    false,
    kSessionNameChars,
    ReadPort,
    CheckPort,
    WritePort,
    NameFromUtf8,
    NarrowText,
    wxTRANSLATE("Obsolete RUD-AZER Izor firmware in device"),
    wxTRANSLATE("RUD-AZER Izor Parameters have been uploaded.\nNew values will be taken into "
                "acount after reset"),
};

}  // namespace ostrix
