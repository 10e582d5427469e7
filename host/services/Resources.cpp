/*
 * Chooses the resource folder in a fixed order: a non-empty BUDGET_RESOURCES, then share/budget
 * two levels above the running executable, then the build's compiled-in source path.
 */
#include "services/Resources.h"

#include <unistd.h>

#include <cstdlib>

namespace host {

std::filesystem::path resourceDir()
{
    if (const char* dir = std::getenv("BUDGET_RESOURCES"); dir && *dir)
        return dir;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "budget";
        if (std::filesystem::is_directory(installed, ec))
            return installed;
    }
    return BUDGET_SOURCE_RESOURCES;
}

}  // namespace host
