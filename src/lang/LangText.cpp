/*
 * Translates display texts through a resource loader and gives windows their fonts through a form
 * font service, keeping the cache, both service objects and the font language in one
 * function-local static state. GetLangText reads the session language on every call and returns
 * Chinese and blank texts unchanged; otherwise it looks in the cache before asking the loader, and
 * a failure is cached as the unchanged text. ReleaseLangObjects resets all of that state at once,
 * so the next call makes fresh objects.
 */
#include "lang/LangText.h"

#include <memory>
#include <vector>

#include "automation/ClassRegistry.h"
#include "automation/Error.h"
#include "automation/Object.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "session/Session.h"

namespace budget {

namespace {

struct LangState {
    std::shared_ptr<foundation::KeyDict> cache;
    automation::ObjectRef loader;
    automation::ObjectRef fontService;
    std::string fontLanguage;
};

LangState& state()
{
    static LangState s;
    return s;
}

}  // namespace

std::string TrimBlanks(const std::string& text)
{
    // Only U+0020 counts as a blank, so tabs and line breaks stay; an empty or all-blank text
    // gives "".
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::int32_t StripBlanks(std::string& text, bool leading)
{
    std::size_t count = 0;
    if (leading) {
        while (count < text.size() && text[count] == ' ')
            ++count;
        text.erase(0, count);
    } else {
        // Counts from the end backwards, so erase(size - count) removes exactly the counted tail,
        // and a count of 0 erases nothing.
        while (count < text.size() && text[text.size() - 1 - count] == ' ')
            ++count;
        text.erase(text.size() - count);
    }
    return static_cast<std::int32_t>(count);
}

std::string GetLangText(const std::string& text, bool bypassCache)
{
    // Puts the caller's current error back on every way out, so a failure inside the loader call
    // leaves the caller's error slot as it found it.
    const automation::SavedError callersError;
    // The key keeps the caller's blanks, so " Total" and "Total" are cached as two entries.
    const std::string& key = text;
    std::string result = text;
    LangState& s = state();
    try {
        const std::string trimmed = TrimBlanks(text);
        if (trimmed.empty())
            return result;
        const std::string language = GetSessionValue(service::share_props::kLanguage);
        if (automation::equalsNoCase(language, "CHS"))
            return result;

        if (!s.cache)
            s.cache = std::make_shared<foundation::KeyDict>();
        if (!bypassCache) {
            // An empty cached value counts as a miss, so a text whose answer is empty is asked for
            // again each time.
            std::string cached = s.cache->getOr(key, "").toString();
            if (!cached.empty())
                return cached;
        }

        // The apostrophes are checked on the trimmed text, so blanks outside the quotes do not
        // hide them.
        const bool leadingApostrophe = trimmed.front() == '\'';
        const bool trailingApostrophe = trimmed.back() == '\'';
        std::string prepared = text;
        const std::int32_t leadingBlanks = StripBlanks(prepared, true);
        const std::int32_t trailingBlanks = StripBlanks(prepared, false);
        // Every apostrophe becomes a blank and the trim then drops the outer ones: "  'Total' "
        // gives leading 2, trailing 1 and "Total" for the loader, and the result is "  '" + answer
        // + "' ".
        for (char& c : prepared)
            if (c == '\'')
                c = ' ';
        prepared = TrimBlanks(prepared);

        if (!s.loader) {
            // Held only once both properties are set, so a half-made loader
            // is never used.
            automation::ObjectRef loader = automation::createObject(service::kResourceLoader);
            // The loader keeps the language it was made with until ReleaseLangObjects; a later
            // change of session language does not reach it.
            automation::put(automation::Variant(loader), service::resource_loader::kResFileBaseName, "tzo");
            automation::put(automation::Variant(loader), service::resource_loader::kLanguageID, language);
            s.loader = loader;
        }
        const std::string answer =
            automation::call(automation::Variant(s.loader), service::resource_loader::kLoadString, prepared).toString();

        result.assign(static_cast<std::size_t>(leadingBlanks), ' ');
        if (leadingApostrophe)
            result += '\'';
        result += answer;
        if (trailingApostrophe)
            result += '\'';
        result.append(static_cast<std::size_t>(trailingBlanks), ' ');
        s.cache->set(key, result);
        return result;
    } catch (const std::exception&) {
        result = text;
        if (!s.cache)
            s.cache = std::make_shared<foundation::KeyDict>();
        s.cache->set(key, result);
        return result;
    }
}

void ApplyFormFont(const automation::Variant& form)
{
    LangState& s = state();
    // An empty session language is not kept, so the next call reads it again; the first non-empty
    // one stays.
    if (s.fontLanguage.empty())
        s.fontLanguage = GetSessionValue(service::share_props::kLanguage);
    if (!s.fontService)
        s.fontService = automation::createObject(service::kFormFontLoader);
    automation::call(automation::Variant(s.fontService), service::form_font_loader::kSetFrmFont, form, s.fontLanguage);
}

const std::string& FontLanguage()
{
    return state().fontLanguage;
}

void ReleaseLangObjects()
{
    // Assigning a fresh state drops the cache and releases both held service objects.
    state() = LangState{};
}

std::string FillIn(std::string text, std::initializer_list<std::string> values)
{
    // One pass, so that a value holding "{n}" stays as it is.
    const std::vector<std::string> v(values);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t close = text.find('}', at);
        // A blank is "{", one to three digits, then the first "}" after it: with twelve values
        // "{12}" gives values[11], while "{0}", "{x}", "{1234}" or a number beyond the values are
        // copied as text.
        if (text[at] == '{' && close != std::string::npos && close > at + 1 && close <= at + 4 &&
            text.find_first_not_of("0123456789", at + 1) == close) {
            const std::size_t n = std::stoul(text.substr(at + 1, close - at - 1));
            if (n >= 1 && n <= v.size()) {
                out += v[n - 1];
                at = close + 1;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

}  // namespace budget
