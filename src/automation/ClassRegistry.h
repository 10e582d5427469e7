#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "automation/InprocServer.h"
#include "automation/Object.h"

namespace automation {

// Creates objects by programmatic identifier. A class registered in-process
// (by the host program) wins; otherwise the registry file leads from the
// identifier to a class id and a shared library, which is loaded once and
// asked for the class factory through its DllGetClassObject.
//
// Failures are run-time error 429 whose description says which: an unknown
// identifier, a library that cannot be loaded or lacks the entry points, a
// class the library does not serve, or a damaged registry file.
class ClassRegistry final {
public:
    using Factory = std::function<ObjectRef()>;

    static ClassRegistry& instance();

    void registerClass(std::string progId, Factory factory);
    void unregisterClass(std::string_view progId);

    ObjectRef create(std::string_view progId);

    // The registry file to read; empty means RegistryFile::defaultPath() at
    // each creation.
    void setRegistryPath(std::filesystem::path path);
    std::filesystem::path registryPath() const;

    // Unloads the loaded libraries whose DllCanUnloadNow says no object is
    // alive; answers how many were unloaded.
    int freeUnusedLibraries();
    int loadedLibraryCount() const;

private:
    ClassRegistry() = default;

    struct Library {
        void* handle = nullptr;
        DllGetClassObjectFn getClassObject = nullptr;
        DllCanUnloadNowFn canUnloadNow = nullptr;
    };
    Library& load(const std::string& path, std::string_view progId);

    mutable std::mutex m_mutex;
    std::map<std::string, Factory, std::less<>> m_inProcess;  // keyed by lower-cased identifier
    std::map<std::string, Library, std::less<>> m_libraries;  // keyed by path
    std::filesystem::path m_registryPath;
};

// CreateObject(progId).
inline ObjectRef createObject(std::string_view progId)
{
    return ClassRegistry::instance().create(progId);
}

}  // namespace automation
