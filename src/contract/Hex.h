#pragma once

namespace budget {

// The value of one hexadecimal digit, either case; -1 for any other
// character. Class ids are written in hexadecimal and addresses escape bytes
// as %XX: both programs read them digit by digit.
constexpr int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace budget
