// A shared library that is no in-process server but runs code as soon as it
// is loaded: it creates the file named by BUDGET_TEST_LOADED_MARKER. The
// registry tests use it to see that a library is checked before it is loaded.

#include <cstdlib>
#include <fstream>

__attribute__((constructor)) static void markLoaded()
{
    if (const char* marker = std::getenv("BUDGET_TEST_LOADED_MARKER"); marker && *marker)
        std::ofstream(marker) << "loaded\n";
}

extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    return 0;
}
