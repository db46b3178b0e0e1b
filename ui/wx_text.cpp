#include "ui/wx_text.h"

#include <wx/textctrl.h>

#include "ui/input_rules.h"

namespace ostrix {

std::string Narrow(const wxString& text) {
  const wxScopedCharBuffer buffer = text.mb_str(wxConvLibc);
  return buffer.data() ? std::string(buffer.data(), buffer.length()) : std::string();
}

wxString FromNarrow(const char* text) { return wxString(text, wxConvLibc); }

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

wxString FromUtf8(const char* text) { return wxString::FromUTF8(text); }

int ReadNumberBox(const wxTextCtrl* box) { return ReadNumber(Narrow(box->GetValue())); }

bool ReadAddressBox(const wxTextCtrl* box, uint32_t& address) {
  return ReadAddress(Narrow(box->GetValue()), address);
}

wxString AddressString(uint32_t address) { return wxString(AddressText(address)); }

}  // namespace ostrix
