/*
 * Turns a late-bound value into a double, and offers that conversion as the ToNumber method of one
 * shared object.
 */
#include "foundation/NumberConverter.h"

#include <memory>
#include <string>

#include "automation/Error.h"

namespace foundation {

using automation::Variant;
using automation::VarType;

double toNumber(const Variant& value)
{
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Missing:
    case VarType::Null:
        return 0.0;
    case VarType::String: {
        // Every space, tab, CR and LF is dropped, even between digits, so "1 234" is parsed as
        // "1234"; a text that parseNumber rejects gives 0.
        std::string compact;
        for (const char c : value.asString())
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                compact += c;
        double result = 0.0;
        return automation::parseNumber(compact, result) ? result : 0.0;
    }
    case VarType::Object: {
        // Reads the default member by its empty name; a default that is itself an object raises
        // instead of recursing again.
        const Variant inner = automation::get(value, "");
        if (inner.isObject())
            throw automation::Error(automation::err::TypeMismatch,
                                    "Type mismatch: the default value of an object is an object");
        return toNumber(inner);
    }
    default:
        return value.toDouble();
    }
}

void NumberConverter::describe(automation::Members<NumberConverter>& m)
{
    // The optional second argument is counted but never read.
    m.method("ToNumber", 1, 2, [](NumberConverter&, const automation::Args& a) { return Variant(toNumber(a[0])); });
}

automation::ObjectRef numberConverter()
{
    static const automation::ObjectRef instance = std::make_shared<NumberConverter>();
    return instance;
}

}  // namespace foundation
