// The percentage of copy-budgets: --percent as typed.
//
// Input: the text of the argument. What the reader accepts is a plain
// decimal number; written back as digits with a decimal point it reads back
// the same, and a copy refuses it exactly when it is 0 or less.

#include <string>

#include "FuzzInput.h"
#include "store/BudgetCopy.h"

namespace {

// The number as plain decimal text: "-12.50" for digits 1250, exponent -2.
std::string written(const budget::DecimalNumber& n)
{
    std::string digits = n.digits.empty() ? "0" : n.digits;
    const auto decimals = static_cast<std::size_t>(-n.exponent);
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, ".");
    return (n.negative ? "-" : "") + digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::string text = in.rest();
    const auto percent = store::readPercent(text);
    if (!percent) {
        FUZZ_CHECK(text.find_first_of("0123456789") == std::string::npos ||
                   text.find_first_not_of("+-.0123456789") != std::string::npos ||
                   text.find_first_of("+-", 1) != std::string::npos ||
                   text.find('.') != text.rfind('.'));
        return 0;
    }
    // Digits only, no leading zero, decimals as many as were typed.
    FUZZ_CHECK(percent->digits.find_first_not_of("0123456789") == std::string::npos);
    FUZZ_CHECK(percent->digits.empty() || percent->digits.front() != '0');
    FUZZ_CHECK(percent->exponent <= 0);
    const std::size_t point = text.find('.');
    FUZZ_CHECK(-percent->exponent == static_cast<int>(point == std::string::npos ? 0 : text.size() - point - 1));

    const auto back = store::readPercent(written(*percent));
    FUZZ_CHECK(back && back->negative == percent->negative && back->digits == percent->digits &&
               back->exponent == percent->exponent);

    // 0 and every negative percentage are refused, every other one taken.
    const bool positive = !percent->negative && !percent->digits.empty();
    FUZZ_CHECK(store::percentRefusal(*percent).empty() == positive);
    return 0;
}
