/*
 * Keeps a process-wide table of named host objects behind one mutex, keyed by the lower-cased
 * name. Installing null removes a name, and looking up an absent name throws 429 naming it.
 */
#include "automation/Globals.h"

#include <map>
#include <mutex>
#include <string>

namespace automation {

namespace {
std::mutex g_mutex;
std::map<std::string, ObjectRef, std::less<>>& table()
{
    static std::map<std::string, ObjectRef, std::less<>> t;
    return t;
}
}  // namespace

void setGlobalObject(std::string_view name, ObjectRef object)
{
    std::lock_guard lock(g_mutex);
    if (object)
        table()[lowerAscii(name)] = std::move(object);
    else
        table().erase(lowerAscii(name));
}

ObjectRef globalObject(std::string_view name)
{
    std::lock_guard lock(g_mutex);
    const auto it = table().find(lowerAscii(name));
    if (it == table().end())
        throw Error(err::CannotCreateObject, standardDescription(err::CannotCreateObject) + " '" + std::string(name) +
                                                 "': no host library provides this global object");
    // Answers a copy of the shared reference, so the object outlives a later removal while the
    // caller holds it.
    return it->second;
}

}  // namespace automation
