#pragma once

// Names for the rows of a parameterised suite, so that a failure and a
// --gtest_filter say which row: "ParseNumber.Reads/minus3" rather than
// "ParseNumber.Reads/2".

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "automation/Variant.h"

namespace testsupport {

// A value as a reader of a failure wants it: its type, then its text
// ("Int16 -32768", "String \"0\"", "Null").
std::string describe(const automation::Variant& value);

// text as a test name: ASCII letters and digits stay, a sign before a digit
// reads "minus" or "plus", and every run of anything else becomes one '_'.
// Empty when nothing of text stays.
std::string nameOf(std::string_view text);

// The name generator of INSTANTIATE_TEST_SUITE_P that names every row as
// PrintTo shows it (a bare value as describe shows it). A row whose name an
// earlier row took, or that shows nothing nameable, gets its index after the
// name. The suite makes a new generator for every row and asks for the rows
// of each test in order, from row 0: the names so far are kept from one call
// to the next and start afresh at row 0.
class RowNames {
public:
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        if constexpr (std::is_same_v<Row, automation::Variant>)
            return unique(nameOf(describe(info.param)), info.index);
        else
            return unique(nameOf(::testing::PrintToString(info.param)), info.index);
    }

private:
    static std::string unique(std::string name, std::size_t index);
};

}  // namespace testsupport
