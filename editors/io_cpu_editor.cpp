/*
 * Builds the I/O CPU editor's window: a TCP/UDP radio pair, the UDP destination address and port
 * boxes, and an Upload button, bound to the handlers that EditorFrame overrides. Read fetches
 * IoCpuGroup and, on an Ok outcome, ticks the matching radio and fills both boxes. Upload collects
 * the form, lets CheckIOCpu refuse it with an error box, and only then writes the group and shows
 * the outcome.
 */
#include "editors/io_cpu_editor.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/model/parameter_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

COXEditorIOCPUEditFrame::COXEditorIOCPUEditFrame(wxWindow* parent, wxWindowID id,
                                                 const wxString& title, const wxPoint& pos,
                                                 const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* readback = new wxStaticBoxSizer(wxVERTICAL, this, _("Protocol for automatic readback"));
  wxStaticBox* box = readback->GetStaticBox();

  auto* radios = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts the group, so TCP and UDP exclude each other and ticking one clears the
  // other.
  m_tcp = new wxRadioButton(box, wxID_ANY, "TCP", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_udp = new wxRadioButton(box, wxID_ANY, "UDP");
  radios->Add(m_tcp, 0, wxALL, 5);
  radios->Add(m_udp, 0, wxALL, 5);
  readback->Add(radios, 0, wxALL, 0);

  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  auto* addressLabel = new wxStaticText(box, wxID_ANY, _("Destination IP address for UDP"));
  m_destinationAddress = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  // Twenty characters give room for a dotted address (at most 15) with some slack. The port box
  // below takes five, the digits of 65535.
  m_destinationAddress->SetMaxLength(20);
  m_destinationAddress->SetMinSize(wxSize(125, -1));
  auto* portLabel = new wxStaticText(box, wxID_ANY, _("Destination port for UDP"));
  m_destinationPort = new wxTextCtrl(box, wxID_ANY, wxEmptyString);
  m_destinationPort->SetMaxLength(5);
  m_destinationPort->SetMaxSize(wxSize(60, -1));
  grid->Add(addressLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationAddress, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(portLabel, 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
  grid->Add(m_destinationPort, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  readback->Add(grid, 0, wxALL, 0);
  top->Add(readback, 0, wxALL | wxEXPAND, 5);

  m_upload = new wxButton(this, wxID_ANY, _("Upload"));
  top->Add(m_upload, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  FinishLayout(this, top);

  Bind(wxEVT_CLOSE_WINDOW, &COXEditorIOCPUEditFrame::OnClose, this);
  m_upload->Bind(wxEVT_BUTTON, &COXEditorIOCPUEditFrame::OnUpload, this);
}

namespace {

// The failures' texts are the group's (IoCpuGroup).
const OutcomeMessages kRead = {};
const OutcomeMessages kWrite =
    UploadMessages({wxTRANSLATE("Parameters for I/O CPU have been uploaded in the Ostrix"),
                    wxTRANSLATE("Parameters upload"), MessageIcon::Information});

}  // namespace

IoCpuSettings CIOCPUEditorFrame::Form() const {
  IoCpuSettings s;
  // Only the TCP button is consulted: any state other than TCP ticked counts as UDP readback.
  s.udpReadback = !m_tcp->GetValue();
  // The address stays text here. Whether it parses as an address is left to CheckIOCpu.
  s.destination = NarrowForReading(m_destinationAddress->GetValue());
  s.port = ReadNumberBox(m_destinationPort);  // not range-checked: its low 16 bits go out
  return s;
}

void CIOCPUEditorFrame::ShowForm(const IoCpuSettings& s) {
  (s.udpReadback ? m_udp : m_tcp)->SetValue(true);
  // ChangeValue, unlike SetValue, sends no text-changed event, so filling the form triggers no
  // handler.
  m_destinationAddress->ChangeValue(s.destination);
  ShowNumber(m_destinationPort, s.port);
}

void CIOCPUEditorFrame::Read() {
  IoCpuSettings s;
  std::vector<std::string> warnings;
  // On a failed read the controls keep their earlier values.
  if (ShowOutcome(this, ReadGroup<IoCpuGroup>(Box(), 0, s, warnings), kRead)) ShowForm(s);
}

void CIOCPUEditorFrame::Upload() {
  const IoCpuSettings s = Form();
  // A refusal shows under an Error caption with the error icon, and the write is skipped.
  if (const char* refused = CheckIOCpu(s)) {
    ShowEditorMessage(this, {refused, wxTRANSLATE("Error"), MessageIcon::Error});
    return;
  }
  ShowOutcome(this, WriteGroup<IoCpuGroup>(Box(), s), kWrite);
}

}  // namespace ostrix
