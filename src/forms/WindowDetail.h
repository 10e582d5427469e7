#pragma once

// Shared by the files that make up Window; not part of the forms interface.

#include <vector>

namespace forms {

class Window;

namespace detail {

// Shown windows, the active one last.
std::vector<Window*>& shownWindows();
void dropShown(const Window* w);

}  // namespace detail

}  // namespace forms
