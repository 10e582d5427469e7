// The words of a post command: the argument parser, the amount a person
// types and the item pairs of --items.
//
// Input: words separated by line breaks. The parser either refuses the words
// with a message or keeps every word after "--" as an argument, in order; an
// amount it takes is exactly what was typed and reads back from its written
// form; item pairs read back from their written form.

#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "app/Settings.h"
#include "store/Amount.h"
#include "store/FileFields.h"
#include "store/StoreError.h"

namespace {

void checkArguments(std::vector<std::string> words)
{
    words.insert(words.begin(), "budget-host");
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    host::Settings s;
    try {
        s = host::parseArguments(static_cast<int>(words.size()), argv.data());
    } catch (const std::invalid_argument& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return;
    }
    // The command and its arguments are the words that are no option, in
    // order; after "--" every word is one.
    std::vector<std::string> positional;
    if (!s.command.empty())
        positional.push_back(s.command);
    positional.insert(positional.end(), s.args.begin(), s.args.end());
    // Where "--" stands as the separator: not as the value of an option.
    static const std::set<std::string> kValued = {"--db",    "--user",  "--lang",    "--screenshot", "--year",
                                                  "--periods", "--from", "--to",     "--account",    "--percent",
                                                  "--items", "--currency", "--on-exceed", "--png",   "--measure"};
    std::size_t dashes = words.size();
    for (std::size_t k = 1; k < words.size(); ++k) {
        if (words[k] == "--") {
            dashes = k;
            break;
        }
        if (kValued.count(words[k]))
            ++k;
    }
    if (dashes < words.size()) {
        const std::size_t after = words.size() - dashes - 1;
        FUZZ_CHECK(positional.size() >= after);
        for (std::size_t k = 0; k < after; ++k)
            FUZZ_CHECK(positional[positional.size() - after + k] == words[dashes + 1 + k]);
    }
    for (std::size_t k = 0; k < positional.size(); ++k) {
        const bool afterDashes = dashes < words.size() && k >= positional.size() - (words.size() - dashes - 1);
        FUZZ_CHECK(afterDashes || positional[k].size() < 2 || positional[k][0] != '-');
    }
}

void checkAmount(const std::string& text)
{
    const auto amount = store::readAmount(text);
    FUZZ_CHECK(amount.cents.has_value() == amount.problem.empty());
    if (!amount.cents)
        return;
    // No exponent, no separator, at most two decimals: the amount is the
    // text itself, so writing it and reading it back changes nothing.
    FUZZ_CHECK(text.find_first_of("eE,+") == std::string::npos);
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        FUZZ_CHECK(text.find_last_of("0123456789") - point <= 2);
    const auto back = store::readAmount(store::formatCents(*amount.cents));
    FUZZ_CHECK(back.cents == amount.cents);
    const long double read = std::strtold(text.c_str(), nullptr) * 100.0L;
    FUZZ_CHECK(std::fabs(static_cast<long double>(*amount.cents) - read) <= 1e-12L * std::fabs(read) + 1e-9L);
}

void checkItems(const std::string& text)
{
    std::vector<store::ItemText> pairs;
    try {
        pairs = store::readItemPairs(text);
    } catch (const store::StoreError& e) {
        FUZZ_CHECK(e.kind() == store::ErrorKind::Invalid);
        return;
    }
    for (const auto& p : pairs)
        for (const std::string* t : {&p.itemClass, &p.item}) {
            FUZZ_CHECK(!t->empty() && t->find_first_of(";=") == std::string::npos);
            FUZZ_CHECK(t->front() != ' ' && t->back() != ' ' && t->front() != '\t' && t->back() != '\t');
        }
    FUZZ_CHECK(store::readItemPairs(store::formatItemPairs(pairs)) == pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    std::vector<std::string> words;
    // A word of a command line ends at its first NUL.
    while (!in.empty() && words.size() < 16) {
        std::string word = in.text('\n');
        words.push_back(word.substr(0, word.find('\0')));
    }
    checkArguments(words);
    for (const auto& w : words) {
        checkAmount(w);
        checkItems(w);
    }
    return 0;
}
