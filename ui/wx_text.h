// Text between the window's wide strings and the wire, and the reading of
// number and address boxes.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "protocol/wire/address_text.h"

class wxTextCtrl;

namespace ostrix {

// The system's narrow code page.
std::string Narrow(const wxString& text);
wxString FromNarrow(const char* text);
// A text of the protocol (OSTRIX_TEXT) in the window's language, from the
// narrow code page; the text itself where the catalog has none, and an empty
// text stays empty (a catalog's empty id is its header).
wxString TranslatedText(const std::string& text);
// The same in UTF-8, for the texts that protocol/ builds from a window's
// translations (its LabelLookup).
std::string TranslatedUtf8(const std::string& text);
// UTF-8, where a device expects it.
std::string Utf8(const wxString& text);
wxString FromUtf8(const char* text);

// The narrow code page text that number and address boxes are read from:
// each character the code page cannot hold becomes '?', so that reading
// stops there as atoi stops at any other character: "5000" and a euro sign
// read as 5000 where the code page has no euro sign.  Narrow would give
// nothing at all for such a text, and the box would read as 0.
std::string NarrowForReading(const wxString& text);

// atoi rules (see input_rules.h) on a box's text, through NarrowForReading.
int ReadNumberText(const wxString& text);
int ReadNumberBox(const wxTextCtrl* box);
// inet_addr rules; false for rejected text and 255.255.255.255.
bool ReadAddressBox(const wxTextCtrl* box, uint32_t& address);

}  // namespace ostrix
