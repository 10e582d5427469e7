// The session properties string ("UserName=manager;Language=CHS") is read by
// the host's services and by the component, each with its own reader. Both
// must find the same entries, and what the host writes must read back.
//
// Input: a name line, a user line, a language line, then a properties string.

#include <string>

#include "FuzzInput.h"
#include "services/HostContext.h"
#include "session/Session.h"

namespace {

bool holdsAny(const std::string& text, const char* chars)
{
    return text.find_first_of(chars) != std::string::npos;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::string name = in.text();
    const std::string user = in.text();
    const std::string language = in.text();
    const std::string props = in.rest();

    // Any name that can stand before "=" in an entry: both readers agree,
    // without regard to case, and a value never runs past its entry.
    if (!holdsAny(name, "=;")) {
        const auto hosts = host::sessionEntry(props, name);
        const auto own = budget::sessionValueOf(props, name);
        FUZZ_CHECK(hosts == own);
        FUZZ_CHECK(budget::sessionValueOf(props, upper(name)) == own);
        if (own)
            FUZZ_CHECK(!holdsAny(*own, ";"));
    }

    // The string the host writes for a session reads back entry for entry.
    if (!holdsAny(user, ";") && !holdsAny(language, ";")) {
        const std::string written = "UserName=" + user + ";Language=" + language;
        FUZZ_CHECK(host::sessionEntry(written, "UserName") == user);
        FUZZ_CHECK(host::sessionEntry(written, "Language") == language);
        FUZZ_CHECK(budget::sessionValueOf(written, "username") == user);
        FUZZ_CHECK(budget::sessionValueOf(written, "LANGUAGE") == language);
    }
    return 0;
}
