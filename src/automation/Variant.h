#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace automation {

class Object;
using ObjectRef = std::shared_ptr<Object>;

enum class VarType : std::uint8_t {
    Empty,    // never assigned
    Missing,  // an omitted optional argument
    Null,     // no valid data
    Int16,
    Int32,
    Double,
    String,  // UTF-8
    Bool,
    Object,  // an object reference; a null reference is "nothing"
};

const char* typeName(VarType type) noexcept;

// An automation value. Integer widths are kept exactly as given: a 16-bit 0
// stays a 16-bit 0 when it is stored or passed on. Conversions follow the
// platform's rules and raise run-time errors (type mismatch, overflow,
// invalid use of Null) where the platform raises them.
class Variant {
public:
    Variant() noexcept = default;
    Variant(std::int16_t v) noexcept : m_v(v) {}
    Variant(std::int32_t v) noexcept : m_v(v) {}
    Variant(double v) noexcept : m_v(v) {}
    Variant(bool v) noexcept : m_v(v) {}
    Variant(std::string v) noexcept : m_v(std::move(v)) {}
    Variant(std::string_view v) : m_v(std::string(v)) {}
    Variant(const char* v) : m_v(std::string(v)) {}
    Variant(ObjectRef v) noexcept : m_v(std::move(v)) {}
    template <class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Variant(std::shared_ptr<T> v) noexcept : m_v(ObjectRef(std::move(v)))
    {
    }
    // Other integer and floating types are not values of their own: say which
    // width is meant.
    Variant(long) = delete;
    Variant(unsigned) = delete;
    Variant(unsigned long) = delete;
    Variant(long long) = delete;
    Variant(float) = delete;

    static Variant missing() noexcept { return Variant(MissingTag{}); }
    static Variant null() noexcept { return Variant(NullTag{}); }
    static Variant nothing() noexcept { return Variant(ObjectRef{}); }

    VarType type() const noexcept { return static_cast<VarType>(m_v.index()); }
    bool isEmpty() const noexcept { return type() == VarType::Empty; }
    bool isMissing() const noexcept { return type() == VarType::Missing; }
    bool isNull() const noexcept { return type() == VarType::Null; }
    bool isObject() const noexcept { return type() == VarType::Object; }
    bool isNothing() const noexcept { return isObject() && !std::get<ObjectRef>(m_v); }
    bool isString() const noexcept { return type() == VarType::String; }
    bool isNumeric() const noexcept;  // Int16, Int32, Double or Bool

    // Conversions. An object converts through its default member.
    std::string toString() const;
    double toDouble() const;
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    bool toBool() const;
    // The object held; nothing gives a null reference. A non-object raises
    // "object required".
    ObjectRef toObject() const;

    // Direct access when the type is known; a wrong type raises a type mismatch.
    const std::string& asString() const;

    // Same type and same value (objects: the same instance).
    bool operator==(const Variant& other) const noexcept;

private:
    struct EmptyTag {
        bool operator==(const EmptyTag&) const = default;
    };
    struct MissingTag {
        bool operator==(const MissingTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    explicit Variant(MissingTag t) noexcept : m_v(t) {}
    explicit Variant(NullTag t) noexcept : m_v(t) {}

    // Order matches VarType.
    std::variant<EmptyTag, MissingTag, NullTag, std::int16_t, std::int32_t, double, std::string, bool, ObjectRef> m_v;
};

// The general number format: the shortest text that reads back as the value
// rounded to 15 significant digits, no thousands separators, "." as the
// decimal point; exponent form ("1E+15", "1.5E-07") outside 1E-5 .. 1E+15.
std::string formatGeneralNumber(double value);

// Reads a number as the conversion of a text to a double does: blanks around
// it, a sign, digits with an optional "." fraction and exponent. Thousands
// separators of the user's locale are accepted between digits. Returns false
// for anything else (including an empty text).
bool parseNumber(std::string_view text, double& out);
// The same reading, answering the number's text without blanks and
// separators, with "." as the decimal point ("-1234.5e3"), for callers that
// need its exact decimal digits; nothing where parseNumber answers false.
std::optional<std::string> plainNumber(std::string_view text);

// Case-insensitive comparison of ASCII names (member names, keys of entries).
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
// The name with its ASCII letters in lower case, as a key that ignores case.
std::string lowerAscii(std::string_view s);

}  // namespace automation
