/*
 * Opens the per-user wxConfig on first use, installs it as wxWidgets' global configuration and
 * writes it to disk on request. Each Read function checks its own value and returns false, or a
 * default, when that value is missing or out of range, so one bad entry does not spoil the others.
 * Stored addresses pass through the same parsers as the octet boxes (input_rules.h), and the
 * stored window rectangle is checked against the displays the caller passes in.
 */
#include "ui/settings_store.h"

#include <memory>

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "ui/input_rules.h"
#include "ui/wx_text.h"

namespace ostrix {

const char* const kKeyReplyTime = "/Network/ReplyTime";
const char* const kKeyScanStart = "/Network/ScanStart";
const char* const kKeyScanEnd = "/Network/ScanEnd";
const char* const kKeyAddBoxAddress = "/Network/AddBoxAddress";
const char* const kKeyWindowX = "/Window/X";
const char* const kKeyWindowY = "/Window/Y";
const char* const kKeyWindowWidth = "/Window/Width";
const char* const kKeyWindowHeight = "/Window/Height";
const char* const kKeyFirmwareFolder = "/Firmware/Folder";
const char* const kKeyFastTransfer = "/Firmware/FastTransfer";
const char* const kKeyBackupFolder = "/Backup/Folder";
const char* const kKeyInterface = "/Network/Interface";
const char* const kKeyLanguage = "/Program/Language";
const char* const kKeyWatchBoxes = "/Network/WatchBoxes";
const char* const kKeyWatchInterval = "/Network/WatchInterval";

namespace {

const char* const kAppName = "Ostrix Editor";

bool ContainsPoint(const std::vector<wxRect>& displays, const wxPoint& point) {
  for (const wxRect& display : displays) {
    if (display.Contains(point)) return true;
  }
  return false;
}

}  // namespace

wxConfigBase& ProgramSettings() {
  // Later calls return the configuration installed by the first call; Get(false) never creates one
  // itself.
  if (wxConfigBase* current = wxConfigBase::Get(false)) return *current;
  // A damaged or unreadable file is not worth a message: its values are
  // checked one by one as they are read.
  wxLogNull quiet;
  // Set before the wxConfig is built, so that its local file is looked for under $XDG_CONFIG_HOME.
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  auto* config =
      new wxConfig(kAppName, wxEmptyString, wxEmptyString, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  // Makes it the global configuration, which Get(false) returns on every later call.
  wxConfigBase::Set(config);
  return *config;
}

void SaveProgramSettings() {
  wxLogNull quiet;
#ifndef __WXMSW__
  // The file is written through a temporary file in its folder, which must exist.
  const wxFileName file = wxFileConfig::GetLocalFileName(kAppName);
  // 0700 keeps the folder private to the user; wxPATH_MKDIR_FULL also creates any missing parent
  // folders.
  if (!wxDirExists(file.GetPath())) wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
#endif
  // Goes through ProgramSettings, so the configuration is opened here if nothing has opened it
  // yet.
  ProgramSettings().Flush();
}

bool ReadReplyTime(wxConfigBase& config, int& ms) {
  long value = 0;
  if (!config.Read(kKeyReplyTime, &value)) return false;
  // Only the four values of the reply-time menu pass; a stored 750 gives false, and the caller
  // keeps its own value.
  for (long allowed : {250L, 500L, 1000L, 2000L}) {
    if (value == allowed) {
      ms = static_cast<int>(value);
      return true;
    }
  }
  return false;
}

bool ReadOctets(wxConfigBase& config, const char* key, std::string (&octets)[4]) {
  wxString text;
  if (!config.Read(key, &text)) return false;
  uint32_t address = 0;
  if (!ParseDottedAddress(Narrow(text), address) || (address & 0xFF) > 254) return false;
  // Text i is byte 3−i of the address: 0xC0A80105 gives "192", "168", "1", "5".
  for (int i = 0; i < 4; ++i) octets[i] = std::to_string((address >> (24 - 8 * i)) & 0xFF);
  return true;
}

bool OctetsAddress(const std::string (&octets)[4], std::string& dotted) {
  uint32_t address = 0;
  if (!ParseAddressBoxes(octets, address)) return false;
  dotted = AddressText(address);
  return true;
}

bool ReadFolder(wxConfigBase& config, const char* key, wxString& folder) {
  wxString text;
  // An empty folder name or a folder that no longer exists counts as not stored, so ChooserFolder
  // falls back to DefaultChooserFolder.
  if (!config.Read(key, &text) || text.empty() || !wxDirExists(text)) return false;
  folder = text;
  return true;
}

bool ReadFastTransfer(wxConfigBase& config) {
  bool on = false;
  // A missing key and a stored false both read as off.
  return config.Read(kKeyFastTransfer, &on) && on;
}

bool ReadWatchBoxes(wxConfigBase& config) {
  bool on = false;
  return config.Read(kKeyWatchBoxes, &on) && on;
}

int ReadWatchInterval(wxConfigBase& config) {
  long seconds = 0;
  // A missing value, 1 or 61 all give the default of 5 seconds; 2 and 60 themselves are kept.
  if (!config.Read(kKeyWatchInterval, &seconds) || seconds < 2 || seconds > 60) return 5;
  return static_cast<int>(seconds);
}

bool ReadWindowRect(wxConfigBase& config, const wxSize& minimum,
                    const std::vector<wxRect>& displays, wxRect& rect) {
  long x = 0, y = 0, width = 0, height = 0;
  if (!config.Read(kKeyWindowX, &x) || !config.Read(kKeyWindowY, &y) ||
      !config.Read(kKeyWindowWidth, &width) || !config.Read(kKeyWindowHeight, &height))
    return false;
  // 1 << 20 is 1048576; with x, y, width and height all within that bound, the int casts and the
  // centre sums below cannot overflow.
  constexpr long kLimit = 1 << 20;  // beyond any screen; keeps the sums below in range
  if (x < -kLimit || x > kLimit || y < -kLimit || y > kLimit || width > kLimit || height > kLimit ||
      width < minimum.x || height < minimum.y)
    return false;
  const wxRect stored(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                      static_cast<int>(height));
  // For example, x 100 and width 800 give a centre x of 500.
  const wxPoint centre(stored.x + stored.width / 2, stored.y + stored.height / 2);
  // The corner and the centre must each lie on some display, not necessarily the same one; a place
  // on a display that is no longer present gives false.
  if (!ContainsPoint(displays, stored.GetTopLeft()) || !ContainsPoint(displays, centre))
    return false;
  rect = stored;
  return true;
}

void WriteWindowRect(wxConfigBase& config, const wxRect& rect) {
  // Written as long values, to match the long reads in ReadWindowRect.
  config.Write(kKeyWindowX, static_cast<long>(rect.x));
  config.Write(kKeyWindowY, static_cast<long>(rect.y));
  config.Write(kKeyWindowWidth, static_cast<long>(rect.width));
  config.Write(kKeyWindowHeight, static_cast<long>(rect.height));
}

}  // namespace ostrix
