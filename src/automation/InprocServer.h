#pragma once

// The in-process server: how a shared library serves classes to the class
// registry. A library answers its one ServerModule from a function (a local
// static, so it exists before the load-time hook needs it) and exports its
// entry points with AUTOMATION_INPROC_SERVER(thatFunction):
//
//   DllRegisterServer    writes the library's classes and type library into the
//                        registry file (RegistryFile::defaultPath())
//   DllUnregisterServer  removes them again
//   DllGetClassObject    answers the class factory of a class id
//   DllCanUnloadNow      S_OK when no object of the library is alive
//
// and a load-time hook that records the library's own path.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/Guid.h"
#include "automation/Object.h"

namespace automation {

namespace hresult {
inline constexpr std::int32_t Ok = 0;
inline constexpr std::int32_t False = 1;
inline constexpr std::int32_t Fail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t InvalidArg = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t ClassNotAvailable = static_cast<std::int32_t>(0x80040111u);
inline constexpr std::int32_t SelfRegClass = static_cast<std::int32_t>(0x80040201u);
}  // namespace hresult

class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    virtual ObjectRef createInstance() = 0;
};

class ServerModule;

struct ServerClass {
    Guid clsid;
    std::string progId;
    std::function<ObjectRef(ServerModule&)> create;
    // The class's default interface, registered with it when named.
    std::string interfaceName = {};
    Guid interfaceId = {};
};

class ServerModule final {
public:
    ServerModule(std::string typeLibName, Guid typeLib, std::string version, std::vector<ServerClass> classes);
    ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    // Load-time hook: remembers the path of the library holding address.
    void attach(const void* address) noexcept;
    const std::string& libraryPath() const noexcept { return m_path; }

    std::int32_t registerServer() noexcept;
    std::int32_t unregisterServer() noexcept;
    std::int32_t getClassObject(const Guid* clsid, ClassFactory** factory) noexcept;
    std::int32_t canUnloadNow() const noexcept;

    // Creates an object whose lifetime keeps the library loaded.
    template <class T, class... A>
    std::shared_ptr<T> make(A&&... args)
    {
        T* raw = new T(std::forward<A>(args)...);
        m_live.fetch_add(1);
        return std::shared_ptr<T>(raw, [this](T* p) {
            delete p;
            m_live.fetch_sub(1);
        });
    }
    long liveObjects() const noexcept { return m_live.load(); }

private:
    class Factory;

    std::string m_typeLibName;
    Guid m_typeLib;
    std::string m_version;
    std::vector<ServerClass> m_classes;
    std::vector<std::unique_ptr<Factory>> m_factories;
    std::string m_path;
    std::atomic<long> m_live{0};
};

}  // namespace automation

extern "C" {
using DllGetClassObjectFn = std::int32_t (*)(const automation::Guid*, automation::ClassFactory**);
using DllCanUnloadNowFn = std::int32_t (*)();
using DllRegisterServerFn = std::int32_t (*)();
using DllUnregisterServerFn = std::int32_t (*)();
}

#define AUTOMATION_INPROC_SERVER(module)                                                 \
    extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer()   \
    {                                                                                    \
        return (module)().registerServer();                                              \
    }                                                                                    \
    extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer() \
    {                                                                                    \
        return (module)().unregisterServer();                                            \
    }                                                                                    \
    extern "C" __attribute__((visibility("default"))) std::int32_t DllGetClassObject(    \
        const automation::Guid* clsid, automation::ClassFactory** factory)               \
    {                                                                                    \
        return (module)().getClassObject(clsid, factory);                                \
    }                                                                                    \
    extern "C" __attribute__((visibility("default"))) std::int32_t DllCanUnloadNow()     \
    {                                                                                    \
        return (module)().canUnloadNow();                                                \
    }                                                                                    \
    __attribute__((constructor)) static void automationProcessAttach()                   \
    {                                                                                    \
        (module)().attach(reinterpret_cast<const void*>(&DllRegisterServer));            \
    }
