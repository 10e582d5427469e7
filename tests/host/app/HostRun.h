#pragma once

// budget-host run as a person runs it on a machine without a display, from
// the tests of its commands.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hosttest {

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// budget-host on the ledger db as the user manager, with neither a display
// nor a Qt platform named; its output lands in dir (out, err).
inline HostRun runHost(const std::filesystem::path& dir, const std::filesystem::path& db,
                       const std::vector<std::string>& args)
{
    std::string cmd = "timeout -k 5 120 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUDGET_RESOURCES='" +
                      std::string(BUDGET_SOURCE_RESOURCES) + "' " + BUDGET_HOST_PATH + " --db '" + db.string() +
                      "' --user manager";
    for (const auto& a : args)
        cmd += " '" + a + "'";
    cmd += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    return HostRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir / "out"), readFile(dir / "err")};
}

}  // namespace hosttest
