#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A name no other process or test of this run uses: prefix, the process id,
// a counter and a random part.
std::string uniqueName(std::string_view prefix);

// A new, empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir final {
public:
    explicit TempDir(std::string_view purpose = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
