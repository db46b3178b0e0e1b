/*
 * Picks the folder for the user's own data of the program. On Windows it is the shell's
 * application data folder, or a relative folder when that lookup fails. Elsewhere it is an
 * absolute XDG_DATA_HOME, else HOME or the working folder, under .local/share.
 */
#include "protocol/document/user_data_folder.h"

#include <cstdlib>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

namespace ostrix {

std::filesystem::path UserDataFolder() {
#ifdef _WIN32
  wchar_t folder[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) {
    return std::filesystem::path(folder) / L"Ostrix Editor";
  }
  return std::filesystem::path(L"Ostrix Editor");
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::filesystem::path(data) / "ostrix-editor";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && home[0] ? home : ".") / ".local" / "share" / "ostrix-editor";
#endif
}

}  // namespace ostrix
