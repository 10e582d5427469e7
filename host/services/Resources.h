#pragma once

#include <filesystem>

namespace host {

// The folder of the host's resource files (translations, help pages, icons):
// the setting BUDGET_RESOURCES when given, else share/budget beside the
// installed program, else the source tree's resources/ folder of this build.
std::filesystem::path resourceDir();

}  // namespace host
