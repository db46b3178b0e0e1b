#include "editors/ump_endpoint_editor.h"

#include "protocol/parameter_rules.h"
#include "protocol/parameters.h"
#include "protocol/udp_commands.h"
#include "ui/wx_text.h"

namespace ostrix {

namespace {

UmpEndpointSettings SettingsOfForm(const MidiElementForm& form) {
  UmpEndpointSettings s;
  s.endpoint = form.element;
  s.name = form.name;
  return s;
}

int ReadEndpoint(int socket, MidiElementForm& form, uint32_t address, unsigned replyTime) {
  UMPParameters record;
  const int result = ReadUMPParameters(socket, form.element, record, address, replyTime);
  if (result != 0) return result;
  form.name = record.endpointName;  // as received: the window decodes it itself
  return result;
}

const char* CheckEndpoint(const MidiElementForm& form) {
  return CheckUmpEndpoint(SettingsOfForm(form));
}

int WriteEndpoint(int socket, const MidiElementForm& form, uint32_t address, unsigned replyTime) {
  return WriteUMPParameters(socket, form.element, UmpEndpointRecordOf(SettingsOfForm(form)),
                            address, replyTime);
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
    "LX60 Endpoint Configuration",
    378,
    144,
    nullptr,
    nullptr,
    "Endpoint name",
    true,
    kEndpointNameMax,
    nullptr,
    ReadEndpoint,
    CheckEndpoint,
    WriteEndpoint,
    NameFromNarrow,
    Utf8Name,
    "An error occured while retrieving LX60 parameters.",
    nullptr,
    nullptr,
    "An error occured while uploading UMP parameters.",
    "LX60 parameters have been uploaded.\nNew values will be taken into acount after reset",
};

}  // namespace ostrix
