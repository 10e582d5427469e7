#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "automation/Object.h"
#include "automation/Variant.h"

namespace foundation {

// The key/value record that the component and the host exchange. Keys are
// texts compared exactly as spelled ("FItemID" and "FItemId" are two keys);
// entries stay in the order their keys were first set, and setting a key
// again replaces its value in place. Values keep their variant type exactly,
// so a 16-bit 0 comes back as a 16-bit 0.
//
// Late-bound members:
//   Value(key)            read (Empty when absent) or write; the default member
//   GetValue(key [, default])   the value, or default (else Empty) when absent
//   SetValue(key, value)  same as writing Value(key)
//   Count                 number of entries
//   Exists(key)           whether the key is present
//   Remove(key)           removes the entry; answers whether there was one
//   Key(i)                the key of entry i, 1-based (9 when out of range)
// A key argument that is not a text is turned into text first.
class KeyDict final : public automation::Dispatch<KeyDict> {
public:
    static constexpr std::string_view className = "KeyDict";
    static void describe(automation::Members<KeyDict>& m);

    struct Entry {
        std::string key;
        automation::Variant value;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    KeyDict() = default;
    KeyDict(std::initializer_list<std::pair<std::string_view, automation::Variant>> entries);

    void set(std::string_view key, automation::Variant value);
    // The value under key, Empty when absent.
    automation::Variant get(std::string_view key) const;
    automation::Variant getOr(std::string_view key, automation::Variant fallback) const;
    // The stored value itself, or nullptr when absent.
    const automation::Variant* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Answers whether the key was present.
    bool remove(std::string_view key);
    std::size_t count() const noexcept { return m_entries.size(); }

    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    const std::vector<Entry>& entries() const noexcept { return m_entries; }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    std::vector<Entry> m_entries;
    // key -> position in m_entries
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> m_index;
};

}  // namespace foundation
