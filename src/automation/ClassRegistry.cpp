/*
 * Turns a programmatic identifier into a live object, trying host-registered factories first and
 * the registry file second. The file leads from the identifier to a class id, and from the class
 * id to a shared library path. load vets, opens and caches that library by path, so each library
 * is opened once. One mutex guards the factory table, the registry path and the library cache, and
 * factories and class factories are called after it is released. freeUnusedLibraries closes the
 * cached libraries whose DllCanUnloadNow answers Ok.
 */
#include "automation/ClassRegistry.h"

#include <dlfcn.h>

#include "automation/FileTrust.h"
#include "automation/Guid.h"
#include "automation/RegistryFile.h"

namespace automation {

namespace {

[[noreturn]] void cannotCreate(std::string_view progId, const std::string& why)
{
    throw Error(err::CannotCreateObject,
                standardDescription(err::CannotCreateObject) + " '" + std::string(progId) + "': " + why);
}
}  // namespace

ClassRegistry& ClassRegistry::instance()
{
    // A function-local static, so the one registry is built on first use and its construction is
    // thread-safe.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(std::string progId, Factory factory)
{
    std::lock_guard lock(m_mutex);
    // Keys are lower-cased, so "My.Class" and "my.class" name one class; registering a name again
    // replaces the old factory.
    m_inProcess[lowerAscii(progId)] = std::move(factory);
}

void ClassRegistry::unregisterClass(std::string_view progId)
{
    std::lock_guard lock(m_mutex);
    m_inProcess.erase(lowerAscii(progId));
}

void ClassRegistry::setRegistryPath(std::filesystem::path path)
{
    std::lock_guard lock(m_mutex);
    m_registryPath = std::move(path);
}

std::filesystem::path ClassRegistry::registryPath() const
{
    std::lock_guard lock(m_mutex);
    return m_registryPath.empty() ? RegistryFile::defaultPath() : m_registryPath;
}

ObjectRef ClassRegistry::create(std::string_view progId)
{
    Factory inProcess;
    {
        std::lock_guard lock(m_mutex);
        // The factory is copied out and run after the lock is released, so a factory that itself
        // uses the registry does not block on the non-recursive mutex.
        if (auto it = m_inProcess.find(lowerAscii(progId)); it != m_inProcess.end())
            inProcess = it->second;
    }
    if (inProcess) {
        ObjectRef obj = inProcess();
        if (!obj)
            cannotCreate(progId, "its factory answered nothing");
        return obj;
    }

    const auto path = registryPath();
    const RegistryFile file = RegistryFile::load(path);
    // Each failing step below throws 429 with a reason that names the registry path, so an
    // unregistered identifier can be told apart from a damaged entry.
    const auto clsidText = file.value("ProgID:" + std::string(progId), "CLSID");
    if (!clsidText)
        cannotCreate(progId, "the programmatic identifier is not registered (registry " + path.string() + ")");
    const auto clsid = Guid::parse(*clsidText);
    if (!clsid)
        cannotCreate(progId, "the registry " + path.string() + " holds a malformed class id " + *clsidText);
    const auto library = file.value("CLSID:" + clsid->toString(), "Library");
    if (!library || library->empty())
        cannotCreate(progId, "class " + clsid->toString() + " names no library in the registry " + path.string());

    ClassFactory* factory = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Held across load and getClassObject because load reads and fills m_libraries.
        Library& lib = load(*library, progId);
        const std::int32_t hr = lib.getClassObject(&*clsid, &factory);
        if (hr != hresult::Ok || !factory)
            cannotCreate(progId, "library " + *library + " does not serve class " + clsid->toString());
    }
    ObjectRef obj = factory->createInstance();
    if (!obj)
        cannotCreate(progId, "the class factory of " + *library + " answered nothing");
    return obj;
}

ClassRegistry::Library& ClassRegistry::load(const std::string& path, std::string_view progId)
{
    // A cached library is reused without checking its file again.
    if (auto it = m_libraries.find(path); it != m_libraries.end())
        return it->second;
    // Loading runs the library's constructors: what another user could have
    // planted, or a library that is no server, is refused before.
    try {
        requireServerLibrary(path, {"DllGetClassObject", "DllCanUnloadNow"});
    } catch (const Error& e) {
        cannotCreate(progId, e.description());
    }
    ::dlerror();
    // RTLD_NOW resolves every symbol at once, so a library with unresolved symbols fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols from resolving other libraries'
    // references.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        cannotCreate(progId, "library " + path + " cannot be loaded: " + (why ? why : "unknown reason"));
    }
    Library lib;
    lib.handle = handle;
    lib.getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    // The handle is closed before throwing because lib is not cached yet and nothing else would
    // close it.
    if (!lib.getClassObject || !lib.canUnloadNow) {
        ::dlclose(handle);
        cannotCreate(progId, "library " + path + " is no in-process server (DllGetClassObject missing)");
    }
    return m_libraries.emplace(path, lib).first->second;
}

int ClassRegistry::freeUnusedLibraries()
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (auto it = m_libraries.begin(); it != m_libraries.end();) {
        // erase answers the next iterator, so the loop advances either by erasing or by ++it.
        if (it->second.canUnloadNow() == hresult::Ok) {
            ::dlclose(it->second.handle);
            it = m_libraries.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

int ClassRegistry::loadedLibraryCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_libraries.size());
}

}  // namespace automation
