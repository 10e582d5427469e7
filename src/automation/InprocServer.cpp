/*
 * Serves a shared library's classes to ClassRegistry: it registers them in the registry file and
 * hands out one class factory per class. registerServer writes the ProgID, CLSID and TypeLib
 * sections, including the CLSID and Library keys that ClassRegistry::create reads. Library is set
 * from the path that attach found. getClassObject answers factories owned by the module, and
 * canUnloadNow reports whether the live count m_live is zero. The entry points are noexcept and
 * report failure as hresult codes.
 */
#include "automation/InprocServer.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "automation/RegistryFile.h"

namespace automation {

class ServerModule::Factory final : public ClassFactory {
public:
    // Holds references to the module and to one element of m_classes, so m_classes must not be
    // resized while factories exist.
    Factory(ServerModule& module, const ServerClass& cls) : m_module(module), m_class(cls) {}
    ObjectRef createInstance() override { return m_class.create(m_module); }
    const Guid& clsid() const { return m_class.clsid; }

private:
    ServerModule& m_module;
    const ServerClass& m_class;
};

ServerModule::ServerModule(std::string typeLibName, Guid typeLib, std::string version, std::vector<ServerClass> classes)
    : m_typeLibName(std::move(typeLibName)), m_typeLib(typeLib), m_version(std::move(version)),
      m_classes(std::move(classes))
{
    // Built after m_classes has been moved into place in the initializer list, so the references
    // the factories take stay valid.
    for (const auto& c : m_classes)
        m_factories.push_back(std::make_unique<Factory>(*this, c));
}

ServerModule::~ServerModule() = default;

void ServerModule::attach(const void* address) noexcept
{
    Dl_info info{};
    // dladdr finds the loaded file that contains address, and weakly_canonical makes that path
    // absolute, which ClassRegistry requires of a library. If that fails, the raw name is kept.
    if (::dladdr(address, &info) && info.dli_fname) {
        std::error_code ec;
        const auto canonical = std::filesystem::weakly_canonical(info.dli_fname, ec);
        m_path = ec ? std::string(info.dli_fname) : canonical.string();
    }
}

std::int32_t ServerModule::registerServer() noexcept
{
    try {
        const auto path = RegistryFile::defaultPath();
        // Held from load through save, so the whole read-modify-write of the file happens under
        // the lock.
        RegistryLock lock(path);
        RegistryFile file = RegistryFile::load(path);
        const std::string typeLib = m_typeLib.toString();
        for (const auto& c : m_classes) {
            const std::string clsid = c.clsid.toString();
            file.set("ProgID:" + c.progId, "CLSID", clsid);
            const std::string section = "CLSID:" + clsid;
            file.set(section, "ProgID", c.progId);
            file.set(section, "Library", m_path);
            file.set(section, "TypeLib", typeLib);
            file.set(section, "Version", m_version);
            if (!c.interfaceName.empty()) {
                const std::string iid = c.interfaceId.toString();
                file.set(section, "Interface", iid);
                file.set("Interface:" + iid, "Name", c.interfaceName);
                file.set("Interface:" + iid, "TypeLib", typeLib);
            }
        }
        file.set("TypeLib:" + typeLib, "Name", m_typeLibName);
        file.set("TypeLib:" + typeLib, "Version", m_version);
        file.set("TypeLib:" + typeLib, "Library", m_path);
        file.save(path);
        return hresult::Ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: registration failed: %s\n", m_typeLibName.c_str(), e.what());
        return hresult::SelfRegClass;
    }
}

std::int32_t ServerModule::unregisterServer() noexcept
{
    try {
        const auto path = RegistryFile::defaultPath();
        RegistryLock lock(path);
        RegistryFile file = RegistryFile::load(path);
        for (const auto& c : m_classes) {
            file.remove("ProgID:" + c.progId);
            file.remove("CLSID:" + c.clsid.toString());
            if (!c.interfaceName.empty())
                file.remove("Interface:" + c.interfaceId.toString());
        }
        file.remove("TypeLib:" + m_typeLib.toString());
        file.save(path);
        return hresult::Ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: unregistration failed: %s\n", m_typeLibName.c_str(), e.what());
        return hresult::SelfRegClass;
    }
}

std::int32_t ServerModule::getClassObject(const Guid* clsid, ClassFactory** factory) noexcept
{
    if (!clsid || !factory)
        return hresult::InvalidArg;
    *factory = nullptr;
    for (const auto& f : m_factories)
        if (f->clsid() == *clsid) {
            *factory = f.get();
            return hresult::Ok;
        }
    return hresult::ClassNotAvailable;
}

std::int32_t ServerModule::canUnloadNow() const noexcept
{
    // Ok only when no object of the module is counted live; ClassRegistry::freeUnusedLibraries
    // unloads a library only on Ok.
    return m_live.load() == 0 ? hresult::Ok : hresult::False;
}

}  // namespace automation
