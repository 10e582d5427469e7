/*
 * Stores each user's last window place as one line of a text file, found by a window-and-user
 * prefix. savedWindowPlace returns the first matching line whose five numbers parse with a
 * positive size; saveWindowPlace drops every matching line, appends the new one and rewrites the
 * whole file. Both do nothing for names with tabs or line breaks, or when no path is found.
 */
#include "budget/WindowPlace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace budget {

namespace {

std::filesystem::path settingsFile()
{
    // The explicit setting wins over the config folders; an empty value counts as unset.
    if (const char* file = std::getenv("BUDGET_SETTINGS"); file && *file)
        return file;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "budget" / "windows.ini";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "budget" / "windows.ini";
    // An empty path tells both callers to keep nothing.
    return {};
}

// A line is the window's name, a tab, the user's name, a tab and the five
// numbers. Names with tabs or line breaks are not kept.
std::string keyOf(const std::string& window, const std::string& user)
{
    // The trailing tab stops a user "ann" from matching a line of user "anna".
    return window + '\t' + user + '\t';
}

bool keepable(const std::string& s)
{
    return s.find_first_of("\t\r\n") == std::string::npos;
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace

std::optional<WindowPlace> savedWindowPlace(const std::string& window, const std::string& user)
{
    const auto file = settingsFile();
    if (file.empty() || !keepable(window) || !keepable(user))
        return std::nullopt;
    const std::string key = keyOf(window, user);
    for (const std::string& line : readLines(file)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::istringstream numbers(line.substr(key.size()));
        WindowPlace p;
        int maximized = 0;
        // A line whose numbers fail to read or give no size is skipped, and the search goes on.
        if (numbers >> p.left >> p.top >> p.width >> p.height >> maximized && p.width > 0 && p.height > 0) {
            p.maximized = maximized != 0;
            return p;
        }
    }
    return std::nullopt;
}

void saveWindowPlace(const std::string& window, const std::string& user, const WindowPlace& place)
{
    const auto file = settingsFile();
    if (file.empty() || !keepable(window) || !keepable(user))
        return;
    const std::string key = keyOf(window, user);
    std::vector<std::string> lines = readLines(file);
    std::erase_if(lines, [&](const std::string& l) { return l.compare(0, key.size(), key) == 0; });
    lines.push_back(key + std::to_string(place.left) + ' ' + std::to_string(place.top) + ' ' +
                    std::to_string(place.width) + ' ' + std::to_string(place.height) + ' ' +
                    (place.maximized ? "1" : "0"));
    // If the folder cannot be made, the stream fails to open and nothing is written.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& l : lines)
        out << l << '\n';
}

}  // namespace budget
