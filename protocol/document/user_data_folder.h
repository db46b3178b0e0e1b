// The folder where the program keeps data of its own for the user (the
// history of writes to boxes): $XDG_DATA_HOME/ostrix-editor, else
// ~/.local/share/ostrix-editor; on Windows the user's application data
// folder and "Ostrix Editor".
#pragma once

#include <filesystem>

namespace ostrix {

std::filesystem::path UserDataFolder();

}  // namespace ostrix
