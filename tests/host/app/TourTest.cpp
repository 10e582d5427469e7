// The tour of the demo ledger in README.md, run as the README writes it: every
// command of the block after "<!-- tour -->" in a fresh folder, one after the
// other, its exit status the one the README names (0 where it names none) and
// every line the README shows after it among what it printed, in that order.
// "…" in a line stands for any text; a line of "…" alone for lines left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct TourStep {
    std::string command;             // as the README writes it, "budget-host …"
    std::vector<std::string> shows;  // the lines shown after it
    int status = 0;
};

std::vector<TourStep> tourOf(const std::string& readme)
{
    std::vector<TourStep> steps;
    const auto marker = readme.find("<!-- tour -->");
    if (marker == std::string::npos)
        return steps;
    std::istringstream lines(readme.substr(marker));
    std::string line;
    std::getline(lines, line);  // the marker
    std::getline(lines, line);  // the opening fence
    while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
        int status = 0;
        if (line.rfind("$ ", 0) == 0)
            steps.push_back({line.substr(2), {}, 0});
        else if (steps.empty())
            ADD_FAILURE() << "a line before the first command: " << line;
        else if (std::sscanf(line.c_str(), "(exit status %d)", &status) == 1)
            steps.back().status = status;
        else if (line != "…")
            steps.back().shows.push_back(line);
    }
    return steps;
}

// Whether line holds the pieces of shown between its "…", in order, from its
// start to its end.
bool matches(const std::string& line, const std::string& shown)
{
    static const std::string gap = "…";
    std::vector<std::string> pieces;
    for (std::size_t at = 0;;) {
        const auto next = shown.find(gap, at);
        pieces.push_back(shown.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + gap.size();
    }
    if (pieces.size() == 1)
        return line == shown;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto found = line.find(pieces[i], at);
        if (found == std::string::npos || (i == 0 && found != 0))
            return false;
        at = found + pieces[i].size();
    }
    return pieces.back().empty() || at == line.size();
}

TEST(Tour, TheReadmesTourRunsAsWrittenFromAFreshDemoLedger)
{
    const fs::path readme = fs::path(BUDGET_SOURCE_RESOURCES).parent_path() / "README.md";
    const auto steps = tourOf(hosttest::readFile(readme));
    ASSERT_GE(steps.size(), 5u) << "the tour in " << readme;
    testsupport::TempDir dir{"tour"};
    for (const TourStep& step : steps) {
        ASSERT_EQ(step.command.rfind("budget-host ", 0), 0u) << step.command;
        const fs::path out = dir.path() / "out";
        const std::string cmd = "cd '" + dir.path().string() +
                                "' && timeout -k 5 120 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                "BUDGET_RESOURCES='" + std::string(BUDGET_SOURCE_RESOURCES) + "' " + BUDGET_HOST_PATH +
                                step.command.substr(std::string("budget-host").size()) + " >'" + out.string() +
                                "' 2>&1";
        const int status = std::system(cmd.c_str());
        const std::string printed = hosttest::readFile(out);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, step.status) << step.command << "\n" << printed;
        std::istringstream lines(printed);
        std::string line;
        for (const std::string& shown : step.shows) {
            bool found = false;
            while (!found && std::getline(lines, line))
                found = matches(line, shown);
            EXPECT_TRUE(found) << step.command << "\ndoes not print, in this order:\n" << shown << "\nbut:\n" << printed;
            if (!found)
                break;
        }
    }
}

TEST(Tour, AShownLineMatchesWithItsGaps)
{
    const struct {
        const char* line;
        const char* shown;
        bool match;
    } cases[] = {
        {"posted 6602.03 2025/3 D 500.00", "posted 6602.03 2025/3 D 500.00", true},
        {"posted 6602.03 2025/3 D 500.00 RMB", "posted 6602.03 2025/3 D 500.00", false},
        {"approved (by director at 2026-12-15T01:37Z) and", "approved (by director at …) and", true},
        {"approved (by director at 2026-12-15T01:37Z) and more", "approved (by director at …) and", false},
        {"x approved (by director at 1) and", "approved (by director at …) and", false},
        {"abc", "a…", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.line, c.shown), c.match) << c.line << " / " << c.shown;
}

}  // namespace
