/*
 * Converts between wxString and std::string, in the C library's locale encoding or in UTF-8, looks
 * up translations, and reads number and address boxes by the command line's rules.
 */
#include "ui/wx_text.h"

#include <wx/textctrl.h>
#include <wx/translation.h>

#include "ui/input_rules.h"

namespace ostrix {

std::string Narrow(const wxString& text) {
  const wxScopedCharBuffer buffer = text.mb_str(wxConvLibc);
  // A failed conversion gives an empty string.
  return buffer.data() ? std::string(buffer.data(), buffer.length()) : std::string();
}

wxString FromNarrow(const char* text) { return wxString(text, wxConvLibc); }

wxString TranslatedText(const std::string& text) {
  // The empty text is never looked up, because gettext maps the empty msgid to the catalog's
  // header.
  return text.empty() ? wxString() : wxGetTranslation(FromNarrow(text.c_str()));
}

std::string TranslatedUtf8(const std::string& text) { return Utf8(TranslatedText(text)); }

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

wxString FromUtf8(const char* text) { return wxString::FromUTF8(text); }

std::string NarrowForReading(const wxString& text) {
  const wxScopedCharBuffer whole = text.mb_str(wxConvLibc);
  // A zero length for a non-empty text means the whole conversion failed, so the text is converted
  // again one character at a time.
  if (whole.data() && (whole.length() > 0 || text.empty())) {
    return std::string(whole.data(), whole.length());
  }
  std::string bytes;
  // Each character the locale cannot encode becomes '?'; "1€2" in an ASCII-only locale gives
  // "1?2", so the characters that did convert still reach the parser.
  for (const wxUniChar c : text) {
    const wxString character(c);  // outlives the buffer, which may point into it
    const wxScopedCharBuffer converted = character.mb_str(wxConvLibc);
    if (converted.data() && converted.length() > 0) {
      bytes.append(converted.data(), converted.length());
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

int ReadNumberText(const wxString& text) { return ReadDecimalNumber(NarrowForReading(text)); }

int ReadNumberBox(const wxTextCtrl* box) { return ReadNumberText(box->GetValue()); }

bool ReadAddressBox(const wxTextCtrl* box, uint32_t& address) {
  return ParseDottedAddress(NarrowForReading(box->GetValue()), address);
}

}  // namespace ostrix
