/*
 * Holds automation values in a vector and exposes them with 1-based positions, both to C++ callers
 * and, through describe, to late-bound callers. The C++ methods pass an int32 position through
 * detail::checkedPosition, and the late-bound members pass their argument through
 * detail::positionArg. Both check against the current count, and the result is used as the index
 * into m_items.
 */
#include "foundation/ObjectList.h"

#include <utility>

#include "foundation/Subscript.h"

namespace foundation {

using automation::Args;
using automation::Variant;

void ObjectList::add(Variant value)
{
    m_items.push_back(std::move(value));
}

const Variant& ObjectList::item(std::int32_t position) const
{
    return m_items[detail::checkedPosition(position, count(), className)];
}

void ObjectList::replace(std::int32_t position, Variant value)
{
    m_items[detail::checkedPosition(position, count(), className)] = std::move(value);
}

void ObjectList::remove(std::int32_t position)
{
    // Erasing moves later elements up, so each position after the removed one drops by one.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(detail::checkedPosition(position, count(), className)));
}

void ObjectList::describe(automation::Members<ObjectList>& m)
{
    m.property("Count", [](ObjectList& l, const Args&) { return Variant(static_cast<std::int32_t>(l.count())); })
        .method("Add", 1, 1,
                [](ObjectList& l, const Args& a) {
                    l.add(a[0]);
                    return Variant();
                })
        .property(
            "Item",
            [](ObjectList& l, const Args& a) { return l.m_items[detail::positionArg(a, 0, l.count(), className)]; },
            [](ObjectList& l, const Args& a, const Variant& v) {
                l.m_items[detail::positionArg(a, 0, l.count(), className)] = v;
            },
            1)
        .defaultMember("Item")
        .method("Replace", 2, 2,
                [](ObjectList& l, const Args& a) {
                    l.m_items[detail::positionArg(a, 0, l.count(), className)] = a[1];
                    return Variant();
                })
        .method("Remove", 1, 1, [](ObjectList& l, const Args& a) {
            // The index is computed before the erase, against a count that still includes the
            // element.
            const std::size_t i = detail::positionArg(a, 0, l.count(), className);
            l.m_items.erase(l.m_items.begin() + static_cast<std::ptrdiff_t>(i));
            return Variant();
        });
}

}  // namespace foundation
