#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace automation {

// The class registry file: where a programmatic identifier leads to a class
// id, and a class id to the shared library that serves it. A small INI text:
//
//   [ProgID:Budget.BudgetSet]
//   CLSID={...}
//   [CLSID:{...}]
//   ProgID=Budget.BudgetSet
//   Library=/usr/lib/x86_64-linux-gnu/budget/libBudget.so
//   TypeLib={...}
//   Version=1.0
//   Interface={...}
//   [Interface:{...}]
//   Name=_BudgetSet
//   TypeLib={...}
//   [TypeLib:{...}]
//   Name=Budget
//   Version=1.0
//   Library=...
//
// Section and key names compare without regard to case, as registry keys do.
// Lines starting with '#' or ';' are comments.
class RegistryFile {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };

    // The file named by the setting BUDGET_REGISTRY, else
    // $XDG_CONFIG_HOME/budget/classes.ini (~/.config/budget/classes.ini).
    // With none of the three set, run-time error 429: there is no shared
    // fallback.
    static std::filesystem::path defaultPath();

    // Reads a file; a missing file is an empty registry. A damaged file raises
    // run-time error 429 that names the file and the line, and so does a file
    // that another user could have written (requireTrustedFile).
    static RegistryFile load(const std::filesystem::path& path);
    // Reads the text of a registry file; origin names it in the message of a
    // damaged one.
    static RegistryFile parse(std::string_view text, const std::string& origin);
    // The text that save writes, which parse reads back as this registry.
    std::string text() const;
    // Writes the whole file at once (a temporary file renamed over it), so a
    // reader never sees half a file.
    void save(const std::filesystem::path& path) const;

    const Section* find(std::string_view section) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Raises run-time error 429 for a section, key or value that the file
    // could not read back as given (a line break, blanks around it, a key
    // holding "=" or starting like a section or a comment).
    void set(std::string_view section, std::string_view key, std::string_view value);
    bool remove(std::string_view section);
    const std::vector<Section>& sections() const { return m_sections; }

private:
    std::vector<Section> m_sections;
};

// An exclusive lock on the registry file for a read-modify-write by one process.
class RegistryLock final {
public:
    explicit RegistryLock(const std::filesystem::path& registry);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace automation
