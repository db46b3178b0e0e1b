/*
 * Chooses the per-user folder for the program's data from the environment, with one version for
 * Windows and one for other systems.
 */
#include "protocol/user_data_folder.h"

#include <cstdlib>

namespace ostrix {

#ifdef _WIN32

std::filesystem::path UserDataFolder() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  // An unset or empty APPDATA gives an empty path.
  if (appData == nullptr || *appData == L'\0') return {};
  return std::filesystem::path(appData) / L"Ostrix Editor";
}

#else

std::filesystem::path UserDataFolder() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // An absolute XDG_DATA_HOME wins. An empty or relative value falls through to HOME.
  if (dataHome != nullptr && dataHome[0] == '/') {
    return std::filesystem::path(dataHome) / "ostrix-editor";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::filesystem::path(home) / ".local" / "share" / "ostrix-editor";
}

#endif

}  // namespace ostrix
