// Base directories of the freedesktop base-directory rules. Values come without a trailing
// '/' (except "/" itself); relative values in the environment are ignored, as the rules say.
#pragma once
#include "platform/PathText.h"

#include <string>
#include <vector>

namespace platform {

std::string HomeDirectory();                 // $HOME, else the password database
std::string XdgConfigHome();                 // $XDG_CONFIG_HOME or ~/.config
std::vector<std::string> XdgConfigDirs();    // $XDG_CONFIG_DIRS or /etc/xdg, most important first
std::string XdgDataHome();                   // $XDG_DATA_HOME or ~/.local/share
std::vector<std::string> XdgDataDirs();      // $XDG_DATA_DIRS or /usr/local/share:/usr/share

}  // namespace platform
