// The folder where the program keeps what it learns about the user's boxes
// (not settings: those are the window's wxConfig).
#pragma once

#include <filesystem>

namespace ostrix {

// $XDG_DATA_HOME/ostrix-editor, else ~/.local/share/ostrix-editor; on
// Windows the user's application data folder + "\Ostrix Editor".  The
// folder is not created here.  Empty when neither the variables nor a home
// folder are known.
std::filesystem::path UserDataFolder();

}  // namespace ostrix
