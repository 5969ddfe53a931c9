#pragma once

#include <string>

namespace vk {

// The program's settings, kept in the configuration file and edited by the settings dialog.
struct TSettings {
    bool Minimize = false;         // start hidden with only the tray icon
    bool ShowInfoPanel = false;    // show the main window's info panel
    std::string ActionManagerInfo; // the tool bar layout, Base64 text
};

extern TSettings Settings;

} // namespace vk
