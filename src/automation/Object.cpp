/*
 * Implements the shared steps of a late-bound call: invokeSlots checks the target, wraps the
 * caller's slots in Args and calls the object's invoke, while the Args converters and the raise
 * helpers turn failures into run-time errors whose descriptions name the member and, where known,
 * the argument.
 */
#include "automation/Object.h"

namespace automation {

Object::~Object() = default;

Variant Object::invokeUnknown(std::string_view member, CallKind, const Args&, const Variant*)
{
    // Without an override, any name the member table misses raises 438 naming this class.
    raiseNotSupported(typeName(), member);
}

void raiseNotSupported(std::string_view typeName, std::string_view member)
{
    // An empty name is the default member, so the message says "(default member)" rather than ''.
    const std::string name = member.empty() ? std::string("(default member)") : std::string(member);
    throw Error(err::NotSupported,
                standardDescription(err::NotSupported) + ": '" + name + "' of " + std::string(typeName));
}

void raiseArgumentCount(std::string_view member, std::size_t given)
{
    throw Error(err::WrongArgumentCount, standardDescription(err::WrongArgumentCount) + ": '" + std::string(member) +
                                             "' called with " + std::to_string(given) + " argument(s)");
}

std::size_t NoCaseHash::operator()(std::string_view s) const noexcept
{
    // FNV-1a over the lower-cased bytes.
    std::size_t h = 14695981039346656037ull;
    for (char c : s) {
        // Only ASCII A-Z are folded, so "Value" and "VALUE" hash alike, as the case-blind member
        // index needs.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

const Variant& Args::required(std::size_t i) const
{
    // Too few slots and a Missing value both count as omitted; the index is zero-based but the
    // message counts from one, so an omitted first argument of 'Add' reads "argument 1 of 'Add'".
    if (i >= m_slots.size() || m_slots[i]->isMissing())
        throw Error(err::ArgumentNotOptional, standardDescription(err::ArgumentNotOptional) + ": argument " +
                                                  std::to_string(i + 1) + " of '" + std::string(m_member) + "'");
    return *m_slots[i];
}

void Args::mismatch(std::size_t i, const Error& cause) const
{
    // Keeps the cause's number (13 for a wrong type) and adds the argument position and member.
    throw Error(cause.number(),
                cause.description() + " (argument " + std::to_string(i + 1) + " of '" + std::string(m_member) + "')");
}

// Each converter first demands the argument (449), then converts; a conversion Error is re-raised
// by mismatch with the position added, and since mismatch never returns the catch needs no return.
#define AUTOMATION_ARG_CONVERSION(type, name, conversion) \
    type Args::name(std::size_t i) const                  \
    {                                                     \
        const Variant& v = required(i);                   \
        try {                                             \
            return v.conversion();                        \
        } catch (const Error& e) {                        \
            mismatch(i, e);                               \
        }                                                 \
    }

AUTOMATION_ARG_CONVERSION(std::int16_t, int16, toInt16)
AUTOMATION_ARG_CONVERSION(std::int32_t, int32, toInt32)
AUTOMATION_ARG_CONVERSION(double, number, toDouble)
AUTOMATION_ARG_CONVERSION(bool, boolean, toBool)
AUTOMATION_ARG_CONVERSION(std::string, string, toString)
AUTOMATION_ARG_CONVERSION(ObjectRef, object, toObject)

#undef AUTOMATION_ARG_CONVERSION

Variant Args::valueOr(std::size_t i, Variant fallback) const
{
    return given(i) ? *m_slots[i] : std::move(fallback);
}

Variant invokeSlots(const Variant& target, std::string_view member, CallKind kind, std::span<Variant* const> slots,
                    const Variant* putValue)
{
    // A non-object raises 424 before the null check, so a number target never reaches 91.
    if (!target.isObject())
        throw Error(err::ObjectRequired, standardDescription(err::ObjectRequired) + ": '" + std::string(member) +
                                             "' called on a " + typeName(target.type()));
    const ObjectRef obj = target.toObject();
    if (!obj)
        throw Error(err::ObjectNotSet,
                    standardDescription(err::ObjectNotSet) + ": '" + std::string(member) + "' called on nothing");
    const Args args(slots, member);
    try {
        return obj->invoke(member, kind, args, putValue);
    } catch (const Error& e) {
        // An error that already names a source passes through unchanged; one without gets this
        // object's typeName as source, keeping number, description and help.
        if (!e.source().empty())
            throw;
        throw Error(e.number(), e.description(), std::string(obj->typeName()), e.helpFile(), e.helpContext());
    }
}

}  // namespace automation
