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
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

void setGlobalObject(std::string_view name, ObjectRef object)
{
    std::lock_guard lock(g_mutex);
    if (object)
        table()[lower(name)] = std::move(object);
    else
        table().erase(lower(name));
}

ObjectRef globalObject(std::string_view name)
{
    std::lock_guard lock(g_mutex);
    const auto it = table().find(lower(name));
    if (it == table().end())
        throw Error(err::CannotCreateObject, standardDescription(err::CannotCreateObject) + " '" + std::string(name) +
                                                 "': no host library provides this global object");
    return it->second;
}

}  // namespace automation
