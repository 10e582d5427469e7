/*
 * Keeps key/value entries in a vector in first-set order, with a hash map from each key to its
 * vector position. set, find and remove go through that map, get and getOr build on find, and
 * describe exposes the same operations to late-bound callers. The map's hash and equality accept a
 * string_view, so a lookup builds no std::string. Any change to the order of the vector must
 * renumber the map, as remove does.
 */
#include "foundation/KeyDict.h"

#include <cstdint>

#include "foundation/Subscript.h"

namespace foundation {

using automation::Args;
using automation::Variant;

KeyDict::KeyDict(std::initializer_list<std::pair<std::string_view, Variant>> entries)
{
    // A key listed twice keeps its first position and takes the later value, because set replaces
    // in place.
    for (const auto& [key, value] : entries)
        set(key, value);
}

void KeyDict::set(std::string_view key, Variant value)
{
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_entries[it->second].value = std::move(value);
        return;
    }
    // The new entry's position is the current size, recorded before push_back appends the entry
    // there.
    m_index.emplace(std::string(key), m_entries.size());
    m_entries.push_back(Entry{std::string(key), std::move(value)});
}

const Variant* KeyDict::find(std::string_view key) const
{
    const auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].value;
}

Variant KeyDict::get(std::string_view key) const
{
    const Variant* v = find(key);
    return v ? *v : Variant();
}

Variant KeyDict::getOr(std::string_view key, Variant fallback) const
{
    const Variant* v = find(key);
    return v ? *v : std::move(fallback);
}

bool KeyDict::remove(std::string_view key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return false;
    const std::size_t pos = it->second;
    m_index.erase(it);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    // Erasing moves every later entry down one, so their stored positions drop by one: with a, b,
    // c at 0, 1, 2, removing b leaves c at 1.
    for (auto& [k, p] : m_index)
        if (p > pos)
            --p;
    return true;
}

void KeyDict::describe(automation::Members<KeyDict>& m)
{
    m.property(
         "Value", [](KeyDict& d, const Args& a) { return d.get(a.string(0)); },
         [](KeyDict& d, const Args& a, const Variant& v) { d.set(a.string(0), v); }, 1)
        .defaultMember("Value")
        .method("GetValue", 1, 2,
                [](KeyDict& d, const Args& a) { return d.getOr(a.string(0), a.valueOr(1, Variant())); })
        .method("SetValue", 2, 2,
                [](KeyDict& d, const Args& a) {
                    d.set(a.string(0), a[1]);
                    return Variant();
                })
        .property("Count", [](KeyDict& d, const Args&) { return Variant(static_cast<std::int32_t>(d.count())); })
        .method("Exists", 1, 1, [](KeyDict& d, const Args& a) { return Variant(d.contains(a.string(0))); })
        .method("Remove", 1, 1, [](KeyDict& d, const Args& a) { return Variant(d.remove(a.string(0))); })
        .property(
            "Key",
            [](KeyDict& d, const Args& a) {
                return Variant(d.m_entries[detail::positionArg(a, 0, d.count(), className)].key);
            },
            {}, 1);
}

}  // namespace foundation
