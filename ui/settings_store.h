// The user's choices that outlive the program: the reply time, the scan
// range, the "Add Box" address, the main window's place, the firmware
// folder and "Fast transfer".  One configuration per user, "Ostrix Editor":
// $XDG_CONFIG_HOME/Ostrix Editor.conf (~/.config when that is not set) on
// Linux, HKCU\Software\Ostrix Editor on Windows.  Every value is checked as
// it is read; one that is missing, damaged or out of range gives its
// default, and the others are still taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxConfigBase;

namespace ostrix {

// Keys of the stored values.
extern const char* const kKeyReplyTime;      // ms: 250, 500, 1000 or 2000
extern const char* const kKeyScanStart;      // dotted address
extern const char* const kKeyScanEnd;        // dotted address
extern const char* const kKeyAddBoxAddress;  // dotted address
extern const char* const kKeyWindowX;        // the main window's place and size, in pixels
extern const char* const kKeyWindowY;
extern const char* const kKeyWindowWidth;
extern const char* const kKeyWindowHeight;
extern const char* const kKeyFirmwareFolder;  // where the firmware file dialog starts
extern const char* const kKeyFastTransfer;    // the wizard's "Fast transfer" box
extern const char* const kKeyBackupFolder;    // kept for the last backup folder
extern const char* const kKeyInterface;       // the chosen network interface's name; "" Automatic
extern const char* const kKeyLanguage;        // "de", "fr", ... (language.h); missing: the system's
extern const char* const kKeyWatchBoxes;      // "Network" -> "Watch boxes" on
extern const char* const kKeyWatchInterval;   // its interval in seconds, 2 to 60

// The program's configuration, opened on first use (no message on a file
// that cannot be read or parsed: it is ignored).  Tests get one in a folder
// of their own by pointing XDG_CONFIG_HOME there before the first use.
wxConfigBase& ProgramSettings();
// Writes what changed to the disk, creating the folder if needed; silent
// when it cannot.
void SaveProgramSettings();

// The reply time in ms when the stored one is one of the menu's.
bool ReadReplyTime(wxConfigBase& config, int& ms);
// A stored dotted address as four octet texts, when it parses and the last
// octet is 0..254 (what the octet boxes accept).
bool ReadOctets(wxConfigBase& config, const char* key, std::string (&octets)[4]);
// The octet boxes' four texts as a dotted address; false when they do not
// form one (nothing is then stored).
bool OctetsAddress(const std::string (&octets)[4], std::string& dotted);
// A stored folder that exists.
bool ReadFolder(wxConfigBase& config, const char* key, wxString& folder);
bool ReadFastTransfer(wxConfigBase& config);
// "Watch boxes" (off when not stored) and its interval (5 s when not
// stored or not within 2 to 60).
bool ReadWatchBoxes(wxConfigBase& config);
int ReadWatchInterval(wxConfigBase& config);

// The stored place of the main window, when it is at least `minimum` in
// size and its top-left corner and its centre each lie on one of
// `displays`.
bool ReadWindowRect(wxConfigBase& config, const wxSize& minimum,
                    const std::vector<wxRect>& displays, wxRect& rect);
void WriteWindowRect(wxConfigBase& config, const wxRect& rect);

}  // namespace ostrix
