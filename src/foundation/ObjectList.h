#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "automation/Object.h"
#include "automation/Variant.h"

namespace foundation {

// A 1-based list of automation values, mostly objects. A position outside
// 1 .. count raises run-time error 9 whose description gives the position and
// the count; a position that is no number raises 13.
//
// Late-bound members: Count, Add(value), Item(i) read and write (the default
// member), Replace(i, value), Remove(i).
class ObjectList final : public automation::Dispatch<ObjectList> {
public:
    static constexpr std::string_view className = "ObjectList";
    static void describe(automation::Members<ObjectList>& m);

    using const_iterator = std::vector<automation::Variant>::const_iterator;

    ObjectList() = default;

    std::size_t count() const noexcept { return m_items.size(); }
    void add(automation::Variant value);
    const automation::Variant& item(std::int32_t position) const;
    void replace(std::int32_t position, automation::Variant value);
    // Later elements move up by one.
    void remove(std::int32_t position);

    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }

private:
    std::vector<automation::Variant> m_items;
};

}  // namespace foundation
