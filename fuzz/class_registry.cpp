// The class registry file: where a programmatic identifier leads to the
// library that serves it.
//
// Input: the text of a registry file up to a NUL byte, then edits, each three
// lines (section, key, value). A file that reads must write back as the same
// registry; after edits the registry must still write back as itself and
// answer each value set.

#include <string>

#include "FuzzInput.h"
#include "automation/Error.h"
#include "automation/RegistryFile.h"

namespace {

using automation::RegistryFile;

bool sameRegistry(const RegistryFile& a, const RegistryFile& b)
{
    if (a.sections().size() != b.sections().size())
        return false;
    for (std::size_t i = 0; i < a.sections().size(); ++i)
        if (a.sections()[i].name != b.sections()[i].name || a.sections()[i].values != b.sections()[i].values)
            return false;
    return true;
}

void checkWritesBack(const RegistryFile& registry)
{
    const RegistryFile back = RegistryFile::parse(registry.text(), "written");
    FUZZ_CHECK(sameRegistry(back, registry));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    RegistryFile registry;
    try {
        registry = RegistryFile::parse(in.text('\0'), "input");
    } catch (const automation::Error& e) {
        FUZZ_CHECK(e.number() == automation::err::CannotCreateObject);
        return 0;
    }
    checkWritesBack(registry);

    while (!in.empty()) {
        const std::string section = in.text();
        const std::string key = in.text();
        const std::string value = in.text();
        try {
            registry.set(section, key, value);
        } catch (const automation::Error& e) {
            FUZZ_CHECK(e.number() == automation::err::CannotCreateObject);
            continue;
        }
        FUZZ_CHECK(registry.value(section, key) == value);
        checkWritesBack(registry);
    }
    return 0;
}
