#pragma once

// Translation of display texts and the fonts of the windows. Every text the
// component shows is a Chinese literal passed through GetLangText just before
// it is shown; the Chinese text itself is the key of the translation.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "automation/Variant.h"

namespace budget {

// The text in the session language. Chinese ("CHS", any case) and texts of
// blanks only come back unchanged. Otherwise each distinct text costs at most
// one call of the resource loader ("Brastow.Loader") per component life: its
// answer, with the caller's outer blanks and outer apostrophes put back, is
// cached under the text exactly as passed. Inner apostrophes reach the loader
// as blanks. Any failure answers the text unchanged and caches that answer.
// The caller's pending run-time error is the same after the call.
// bypassCache skips the cache lookup but still stores the result.
std::string GetLangText(const std::string& text, bool bypassCache = false);

// Counts the blanks (U+0020 only) at the start (leading) or end of text,
// removes exactly those from text and answers their count.
std::int32_t StripBlanks(std::string& text, bool leading);

// The text without the blanks (U+0020 only) at either end.
std::string TrimBlanks(const std::string& text);

// A translated message with its blanks filled in: each "{n}" (n from 1)
// becomes values[n - 1]. Translations may order the blanks as their
// language needs.
std::string FillIn(std::string text, std::initializer_list<std::string> values);

// What a failed action means to a person, in the session language: one
// sentence for each kind of failure of the ledger's services, and one for any
// other run-time error. The number, the source and the service's own
// description are for the details of the report.
std::string ErrorSentence(std::int32_t number);

// Asks the form resource service ("Dunmere.DunmereLoader") to give form and
// its controls the fonts of FontLanguage. Raises what the service raises.
void ApplyFormFont(const automation::Variant& form);

// The language the window fonts were chosen for: fixed by the first
// ApplyFormFont that finds a non-empty session language.
const std::string& FontLanguage();

// Drops the translation cache, the loader, the font service and
// FontLanguage, as unloading the component does.
void ReleaseLangObjects();

}  // namespace budget
