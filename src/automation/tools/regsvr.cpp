// budget-regsvr: registers the classes of in-process server libraries in the
// class registry file, or removes them (-u), by calling the libraries' own
// DllRegisterServer / DllUnregisterServer.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/Error.h"
#include "automation/FileTrust.h"
#include "automation/InprocServer.h"
#include "automation/RegistryFile.h"

namespace {
// Prints to stderr both for --help (exit 0) and for bad arguments (exit 2).
void usage()
{
    std::fprintf(stderr, "usage: budget-regsvr [-u] [--registry FILE] LIBRARY...\n"
                         "  registers the classes that each library serves (-u: removes them)\n"
                         "  registry file: --registry, else $BUDGET_REGISTRY, else ~/.config/budget/classes.ini\n");
}
}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    std::vector<std::string> libraries;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-u" || a == "--unregister") {
            unregister = true;
        } else if (a == "--registry" && i + 1 < argc) {
            ::setenv("BUDGET_REGISTRY", argv[++i], 1);
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return 2;
        } else {
            libraries.push_back(a);
        }
    }
    if (libraries.empty()) {
        usage();
        return 2;
    }
    try {
        // Resolves the registry path before any library is loaded, so an unusable location stops
        // the run with exit 1 before any library code runs.
        automation::RegistryFile::defaultPath();
    } catch (const automation::Error& e) {
        std::fprintf(stderr, "budget-regsvr: %s\n", e.description().c_str());
        return 1;
    }
    // Each failing library counts once and the loop moves on to the next; any failure makes the
    // exit status 1.
    int failures = 0;
    for (const auto& lib : libraries) {
        std::error_code ec;
        // An absolute path contains a slash, so dlopen opens that file instead of searching the
        // library path, and the success line prints the full name.
        const auto path = std::filesystem::absolute(lib, ec);
        const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
        // Loading runs the library's code, and registering makes every
        // client load it: a library another user could have written, or one
        // without the entry point, is refused before it is loaded.
        try {
            automation::requireServerLibrary(path, {entry});
        } catch (const automation::Error& e) {
            std::fprintf(stderr, "budget-regsvr: %s\n", e.description().c_str());
            ++failures;
            continue;
        }
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not
        // inside the entry call. RTLD_LOCAL keeps the library's symbols out of later lookups.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "budget-regsvr: %s cannot be loaded: %s\n", lib.c_str(), ::dlerror());
            ++failures;
            continue;
        }
        auto fn = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entry));
        if (!fn) {
            std::fprintf(stderr, "budget-regsvr: %s has no %s\n", lib.c_str(), entry);
            ++failures;
        } else if (const std::int32_t hr = fn(); hr != automation::hresult::Ok) {
            // Any result other than hresult::Ok is printed as eight hex digits.
            std::fprintf(stderr, "budget-regsvr: %s of %s failed (0x%08X)\n", entry, lib.c_str(),
                         static_cast<unsigned>(hr));
            ++failures;
        } else {
            std::printf("%s %s in %s\n", unregister ? "unregistered" : "registered", path.c_str(),
                        automation::RegistryFile::defaultPath().c_str());
        }
        ::dlclose(handle);
    }
    return failures == 0 ? 0 : 1;
}
