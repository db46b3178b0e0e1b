#include "editors/ump_endpoint_editor.h"

#include "protocol/model/parameter_rules.h"
#include "protocol/model/parameters.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

UmpEndpointSettings SettingsOfForm(const MidiElementForm& form) {
  UmpEndpointSettings s;
  s.endpoint = form.element;
  s.name = form.name;
  return s;
}

Outcome ReadEndpoint(const GroupLink& box, MidiElementForm& form) {
  UMPParameters record;
  const Outcome read = ReadGroup<UmpEndpointGroup>(box, form.element, record);
  if (read.Ok()) form.name = record.endpointName;  // as received: the window decodes it itself
  return read;
}

const char* CheckEndpoint(const MidiElementForm& form) {
  return CheckUmpEndpoint(SettingsOfForm(form));
}

Outcome WriteEndpoint(const GroupLink& box, const MidiElementForm& form) {
  return WriteGroup<UmpEndpointGroup>(box, SettingsOfForm(form));
}

// A name typed goes out in UTF-8, whatever the code page.  A name that does
// not fit is refused rather than cut, so that the box never gets a name
// other than the one the user sees.
bool Utf8Name(const wxString& text, std::string& bytes) {
  bytes = Utf8(text);
  return true;
}

}  // namespace

const MidiElementEditorKind kUmpEndpointEditorKind = {
    wxTRANSLATE("LX60 Endpoint Configuration"),
    378,
    144,
    nullptr,
    nullptr,
    wxTRANSLATE("Endpoint name"),
    true,
    kEndpointNameMax,
    ReadEndpoint,
    CheckEndpoint,
    WriteEndpoint,
    NameFromNarrow,
    Utf8Name,
    nullptr,
    wxTRANSLATE("LX60 parameters have been uploaded.\nNew values will be taken into acount after "
                "reset"),
};

}  // namespace ostrix
