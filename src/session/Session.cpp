/*
 * Reads and writes the host's shared properties under the current process id, and parses the
 * semicolon-separated session properties string. GetSessionValue prefers that string and asks the
 * language service only when the string is empty or cannot be read; nothing is cached.
 */
#include "session/Session.h"

#include <unistd.h>

#include <algorithm>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "contract/Services.h"
#include "session/HostObjects.h"

namespace budget {

namespace {

char lowerAscii(char c)
{
    // Only ASCII letters are lowered, so other bytes, UTF-8 among them, must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first entry of props that starts with key (no regard to
// case), or npos.
std::size_t findEntry(std::string_view props, std::string_view key)
{
    // The loop stops once the key no longer fits; a mismatch jumps past the next ";": for
    // "a=1;Lang=CHS" and "lang=", start 0 fails and start 4 matches.
    for (std::size_t start = 0; start + key.size() <= props.size();) {
        bool match = true;
        for (std::size_t i = 0; i < key.size() && match; ++i)
            match = lowerAscii(props[start + i]) == lowerAscii(key[i]);
        if (match)
            return start;
        const std::size_t next = props.find(';', start);
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
    return std::string_view::npos;
}

}  // namespace

automation::Variant GetShareProp(std::string_view name)
{
    const std::int32_t processId = static_cast<std::int32_t>(::getpid());
    // A fresh store object is made for each call.
    const automation::Variant store(automation::createObject(service::kShareProps));
    return automation::call(store, service::share_props::kGetProperty, processId, std::string(name));
}

void SetShareProp(std::string_view name, const automation::Variant& value)
{
    const std::int32_t processId = static_cast<std::int32_t>(::getpid());
    const automation::Variant store(automation::createObject(service::kShareProps));
    automation::call(store, service::share_props::kSetProperty, processId, std::string(name), value);
}

std::string GetPropsString()
{
    return GetShareProp(service::share_props::kPropsString).toString();
}

std::optional<std::string> sessionValueOf(std::string_view props, std::string_view name)
{
    const std::string key = std::string(name) + "=";
    const std::size_t at = findEntry(props, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    // find gives npos for the last entry and min clamps it to the end: "Lang=CHS" gives "CHS".
    const std::size_t end = std::min(props.find(';', at), props.size());
    return std::string(props.substr(at + key.size(), end - at - key.size()));
}

std::string GetSessionValue(std::string_view name)
{
    std::string result;
    std::string props;
    try {
        // Any failure reading the string is treated as an empty string.
        props = GetPropsString();
    } catch (const std::exception&) {
        props.clear();
    }

    // A non-empty string without the entry answers "" and never reaches the language service.
    if (!props.empty())
        return sessionValueOf(props, name).value_or(std::string());

    try {
        result = automation::get(GetLangInfo(), service::lang_info::kCurrentLanguage).toString();
    } catch (const std::exception&) {
        result.clear();
    }
    return result;
}

}  // namespace budget
