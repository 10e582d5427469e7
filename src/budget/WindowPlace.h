#pragma once

// Where each user last left a window: its place and size in twips and
// whether it was maximised, kept in a small text file of the user's
// settings (the setting BUDGET_SETTINGS names it, else
// budget/windows.ini under $XDG_CONFIG_HOME or ~/.config). A file that
// cannot be read or written is passed over: the window opens at its design
// place.

#include <optional>
#include <string>

namespace budget {

struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

// The place user left window at; nothing when there is none.
std::optional<WindowPlace> savedWindowPlace(const std::string& window, const std::string& user);
void saveWindowPlace(const std::string& window, const std::string& user, const WindowPlace& place);

}  // namespace budget
