#pragma once

// Late-bound objects: every object that crosses between the component and its
// host is called by member name, as the platform's automation does.
//
// Name lookup ignores case. A member may be a method, a readable property or
// a writable property; a method and a readable property are called the same
// way (an empty member name means the default member). Arguments go by value
// or, wrapped in ByRef, by reference: the callee then writes the caller's
// variable. Failures are run-time errors (automation::Error):
//   424  the target is not an object         91  the target is nothing
//   438  no member of that name, or a property that cannot be written
//   450  wrong number of arguments          13  an argument of the wrong type
//   449  a required argument was omitted
// and each description names the member.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "automation/Error.h"
#include "automation/Variant.h"

namespace automation {

enum class CallKind : std::uint8_t { Method, Get, Put };

// An argument passed by reference: the callee may change the variable.
class ByRef {
public:
    explicit ByRef(Variant& target) noexcept : m_target(&target) {}
    Variant* target() const noexcept { return m_target; }

private:
    Variant* m_target;
};

// The arguments as a callee sees them, in call order. Element i is the
// caller's own variable for a by-reference argument, a copy otherwise.
class Args {
public:
    Args(std::span<Variant* const> slots, std::string_view member) noexcept : m_slots(slots), m_member(member) {}

    std::size_t size() const noexcept { return m_slots.size(); }
    std::string_view member() const noexcept { return m_member; }
    Variant& operator[](std::size_t i) const { return *m_slots[i]; }
    // True when argument i was passed and not omitted.
    bool given(std::size_t i) const noexcept { return i < m_slots.size() && !m_slots[i]->isMissing(); }

    // Converted arguments. A wrong type raises 13 and an omitted one 449,
    // naming the argument and the member.
    std::int16_t int16(std::size_t i) const;
    std::int32_t int32(std::size_t i) const;
    double number(std::size_t i) const;
    bool boolean(std::size_t i) const;
    std::string string(std::size_t i) const;
    ObjectRef object(std::size_t i) const;  // nothing is allowed
    // Argument i, or fallback when it was omitted.
    Variant valueOr(std::size_t i, Variant fallback) const;

private:
    const Variant& required(std::size_t i) const;
    [[noreturn]] void mismatch(std::size_t i, const Error& cause) const;

    std::span<Variant* const> m_slots;
    std::string_view m_member;
};

// Base of every late-bound object.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The class name used as the source of the errors the object raises.
    virtual std::string_view typeName() const = 0;

    // Calls member by name. putValue is the assigned value for CallKind::Put.
    virtual Variant invoke(std::string_view member, CallKind kind, const Args& args, const Variant* putValue) = 0;

    // Whether a member of that name exists (any case).
    virtual bool hasMember(std::string_view member) const = 0;

protected:
    // Called for a name that the object's member table does not know; objects
    // with members known only at run time (controls of a window by name,
    // fields of a record) answer here. The default raises 438.
    virtual Variant invokeUnknown(std::string_view member, CallKind kind, const Args& args, const Variant* putValue);
};

[[noreturn]] void raiseNotSupported(std::string_view typeName, std::string_view member);
[[noreturn]] void raiseArgumentCount(std::string_view member, std::size_t given);

struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return equalsNoCase(a, b); }
};

// The member table of a class T, built once from T::describe(Members<T>&).
template <class T>
class Members {
public:
    using Call = std::function<Variant(T&, const Args&)>;
    using Put = std::function<void(T&, const Args&, const Variant&)>;

    struct Entry {
        std::string name;
        int minArgs = 0;
        int maxArgs = 0;
        Call call;  // method or property read
        Put put;    // property write; empty when read-only
    };

    // A method with between minArgs and maxArgs arguments (-1: any number).
    Members& method(std::string_view name, int minArgs, int maxArgs, Call fn)
    {
        add(Entry{std::string(name), minArgs, maxArgs, std::move(fn), {}});
        return *this;
    }
    // A property; indexArgs arguments select the element (Value(key)).
    Members& property(std::string_view name, Call getter, Put setter = {}, int indexArgs = 0)
    {
        add(Entry{std::string(name), indexArgs, indexArgs, std::move(getter), std::move(setter)});
        return *this;
    }
    // The member called for an empty name (the default member).
    Members& defaultMember(std::string_view name)
    {
        m_default = m_index.at(std::string(name));
        return *this;
    }

    const Entry* find(std::string_view name) const noexcept
    {
        if (name.empty())
            return m_default < 0 ? nullptr : &m_entries[static_cast<std::size_t>(m_default)];
        auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : &m_entries[static_cast<std::size_t>(it->second)];
    }
    const std::vector<Entry>& entries() const noexcept { return m_entries; }

private:
    void add(Entry e)
    {
        m_index.emplace(e.name, static_cast<int>(m_entries.size()));
        m_entries.push_back(std::move(e));
    }

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> m_index;
    int m_default = -1;
};

// Base for classes with a fixed member table:
//   class Counter final : public automation::Dispatch<Counter> {
//   public:
//       static constexpr std::string_view className = "Counter";
//       static void describe(automation::Members<Counter>& m);
//   };
template <class T>
class Dispatch : public Object {
public:
    std::string_view typeName() const override { return T::className; }

    Variant invoke(std::string_view member, CallKind kind, const Args& args, const Variant* putValue) override
    {
        const auto* e = table().find(member);
        if (!e)
            return invokeUnknown(member, kind, args, putValue);
        const auto n = static_cast<int>(args.size());
        if (n < e->minArgs || (e->maxArgs >= 0 && n > e->maxArgs))
            raiseArgumentCount(member.empty() ? std::string_view(e->name) : member, args.size());
        T& self = static_cast<T&>(*this);
        if (kind == CallKind::Put) {
            if (!e->put)
                raiseNotSupported(typeName(), e->name);
            e->put(self, args, *putValue);
            return {};
        }
        return e->call(self, args);
    }

    bool hasMember(std::string_view member) const override { return table().find(member) != nullptr; }

    static const Members<T>& table()
    {
        static const Members<T> members = [] {
            Members<T> m;
            T::describe(m);
            return m;
        }();
        return members;
    }
};

// Calls on a target value (an object, or else the errors above).
Variant invokeSlots(const Variant& target, std::string_view member, CallKind kind, std::span<Variant* const> slots,
                    const Variant* putValue);

namespace detail {
inline Variant* slot(Variant*, ByRef r) noexcept
{
    return r.target();
}
template <class A>
Variant* slot(Variant* temp, A&& a)
{
    *temp = Variant(std::forward<A>(a));
    return temp;
}

template <class... A>
Variant invokeWith(const Variant& target, std::string_view member, CallKind kind, const Variant* putValue, A&&... args)
{
    [[maybe_unused]] std::array<Variant, sizeof...(A)> temps;
    std::array<Variant*, sizeof...(A)> slots{};
    [[maybe_unused]] std::size_t i = 0;
    ((slots[i] = slot(&temps[i], std::forward<A>(args)), ++i), ...);
    return invokeSlots(target, member, kind, slots, putValue);
}
}  // namespace detail

// target.member(args...) as a method call.
template <class... A>
Variant call(const Variant& target, std::string_view member, A&&... args)
{
    return detail::invokeWith(target, member, CallKind::Method, nullptr, std::forward<A>(args)...);
}

// target.member(args...) as a property read.
template <class... A>
Variant get(const Variant& target, std::string_view member, A&&... args)
{
    return detail::invokeWith(target, member, CallKind::Get, nullptr, std::forward<A>(args)...);
}

// target.member = value.
inline void put(const Variant& target, std::string_view member, const Variant& value)
{
    invokeSlots(target, member, CallKind::Put, {}, &value);
}

// target.member(index...) = value.
template <class... A>
void putAt(const Variant& target, std::string_view member, const Variant& value, A&&... index)
{
    detail::invokeWith(target, member, CallKind::Put, &value, std::forward<A>(index)...);
}

}  // namespace automation
