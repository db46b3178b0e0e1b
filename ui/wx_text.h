// Text between the window's wide strings and the wire, and the reading of
// number and address boxes.
#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

class wxTextCtrl;

namespace ostrix {

// The system's narrow code page.
std::string Narrow(const wxString& text);
wxString FromNarrow(const char* text);
// UTF-8, where a device expects it.
std::string Utf8(const wxString& text);
wxString FromUtf8(const char* text);

// atoi rules (see input_rules.h).
int ReadNumberBox(const wxTextCtrl* box);
// inet_addr rules; false for rejected text and 255.255.255.255.
bool ReadAddressBox(const wxTextCtrl* box, uint32_t& address);
wxString AddressString(uint32_t address);

}  // namespace ostrix
