/*
 * Makes names and temporary directories that do not clash between tests or processes. TempDir
 * builds its path from uniqueName and removes the whole tree when it is destroyed.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <atomic>
#include <random>
#include <system_error>

namespace testsupport {

std::string uniqueName(std::string_view prefix)
{
    static std::atomic<int> counter{0};
    std::random_device random;
    return std::string(prefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
}

TempDir::TempDir(std::string_view purpose)
    : m_path(std::filesystem::temp_directory_path() / uniqueName("budget-" + std::string(purpose) + "-"))
{
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing inside the destructor.
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace testsupport
