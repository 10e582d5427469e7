/*
 * Turns parameter values into gtest row names: describe renders a Variant as its type and text,
 * nameOf squeezes that text to letters, digits and underscores, and unique keeps the names of one
 * test's rows apart.
 */
#include "support/RowNames.h"

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {
bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

std::string describe(const automation::Variant& value)
{
    std::string out = automation::typeName(value.type());
    try {
        const std::string text = value.toString();
        out += value.type() == automation::VarType::String ? " \"" + text + "\"" : " " + text;
    } catch (const std::exception&) {
        // Empty, Null and objects have no text of their own.
    }
    return out;
}

std::string nameOf(std::string_view text)
{
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Example: "Int16 -32768" gives "Int16_minus32768". The space sets gap, and the '-' before
        // '3' counts as a sign, so one '_' and then "minus" are written.
        const bool sign = (c == '-' || c == '+') && i + 1 < text.size() && isDigit(text[i + 1]);
        if (!isAsciiAlnum(c) && !sign) {
            gap = true;
            continue;
        }
        if (gap && !out.empty())
            out += '_';
        gap = false;
        if (sign)
            out += c == '-' ? "minus" : "plus";
        else
            out += c;
    }
    return out;
}

std::string RowNames::unique(std::string name, std::size_t index)
{
    static std::vector<std::string> earlier;
    // earlier holds the names given to rows 0 to index-1 of the current test. resize drops
    // everything from index on, so a call for row 0 empties it. Rows showing "3" and "3" are named
    // "3" and "3_1".
    earlier.resize(index);
    if (name.empty())
        name = "row";
    if (std::find(earlier.begin(), earlier.end(), name) != earlier.end())
        name += "_" + std::to_string(index);
    earlier.push_back(name);
    return name;
}

}  // namespace testsupport
