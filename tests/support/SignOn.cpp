/*
 * Publishes and withdraws this process's session in the host's shared properties, keyed by the
 * process id. signOn builds the string with sessionProps.
 */
#include "support/SignOn.h"

#include <unistd.h>

#include <cstdint>

#include "services/SharedProperties.h"

namespace testsupport {

namespace {
std::int32_t pid()
{
    return static_cast<std::int32_t>(::getpid());
}
}  // namespace

std::string sessionProps(std::string_view language, std::string_view user)
{
    // Example: sessionProps("en", "manager") gives "UserName=manager;Language=en".
    return "UserName=" + std::string(user) + ";Language=" + std::string(language);
}

void signOn(std::string_view language, std::string_view user)
{
    publishSession(automation::Variant(sessionProps(language, user)));
}

void publishSession(const automation::Variant& props)
{
    host::SharedProperties::instance().set(pid(), "PropsString", props);
}

void signOff()
{
    host::SharedProperties::instance().removeProcess(pid());
}

}  // namespace testsupport
