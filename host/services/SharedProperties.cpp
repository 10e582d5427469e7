/*
 * Keeps per-process shared properties in a singleton map keyed by process id and lower-cased name,
 * and exposes them to components through the ShareProps methods. It also derives languages.
 * sessionLanguage reads the PropsString this process published under its own pid and takes its
 * Language entry. Failing that, it uses LangInfo::currentLanguage, which honours BUDGET_LANGUAGE
 * and then the POSIX locale variables. isChineseLanguage decides whether the host's own windows
 * use Chinese.
 */
#include "services/SharedProperties.h"

#include <unistd.h>

#include <cstdlib>

#include "services/HostContext.h"

namespace host {

using automation::lowerAscii;

SharedProperties& SharedProperties::instance()
{
    // Built on first use, the single store lives until the process ends.
    static SharedProperties store;
    return store;
}

void SharedProperties::set(std::int32_t processId, std::string_view name, automation::Variant value)
{
    // Names are lower-cased on every path, so SetProperty with "Lang" and GetProperty with "LANG"
    // meet; setting a name again replaces its value.
    m_byProcess[processId][lowerAscii(name)] = std::move(value);
}

automation::Variant SharedProperties::get(std::int32_t processId, std::string_view name) const
{
    const auto p = m_byProcess.find(processId);
    // An unknown process or name gives an empty Variant, not an error.
    if (p == m_byProcess.end())
        return {};
    const auto v = p->second.find(lowerAscii(name));
    return v == p->second.end() ? automation::Variant() : v->second;
}

void SharedProperties::remove(std::int32_t processId, std::string_view name)
{
    // Removing from an unknown process does nothing; the process entry itself stays even after its
    // last name goes.
    if (auto p = m_byProcess.find(processId); p != m_byProcess.end())
        p->second.erase(lowerAscii(name));
}

void SharedProperties::removeProcess(std::int32_t processId)
{
    m_byProcess.erase(processId);
}

void ShareProps::describe(automation::Members<ShareProps>& m)
{
    namespace share_props = budget::service::share_props;
    using automation::Args;
    using automation::Variant;
    m.method(share_props::kGetProperty, 2, 2,
             [](ShareProps&, const Args& a) { return SharedProperties::instance().get(a.int32(0), a.string(1)); });
    m.method(share_props::kSetProperty, 3, 3, [](ShareProps&, const Args& a) {
        SharedProperties::instance().set(a.int32(0), a.string(1), a[2]);
        return Variant();
    });
    m.method("DeleteProperty", 2, 2, [](ShareProps&, const Args& a) {
        SharedProperties::instance().remove(a.int32(0), a.string(1));
        return Variant();
    });
}

std::string LangInfo::languageOfLocale(std::string_view locale)
{
    // "zh_CN.UTF-8@variant" → language "zh", territory "CN"
    const auto cut = locale.find_first_of(".@");
    // The codeset and modifier are cut first: "zh_TW.UTF-8" becomes "zh_TW", with language "zh"
    // and territory "tw", which gives CHT.
    const std::string_view name = locale.substr(0, cut);
    const auto sep = name.find_first_of("_-");
    const std::string language = lowerAscii(name.substr(0, sep));
    const std::string territory = sep == std::string_view::npos ? "" : lowerAscii(name.substr(sep + 1));
    // The C and POSIX locales and an empty name count as English.
    if (language.empty() || language == "c" || language == "posix")
        return "EN";
    if (language == "zh")
        return (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant") ? "CHT" : "CHS";
    std::string code = language;
    // Other languages are upper-cased in ASCII: "de_DE" gives "DE".
    for (char& c : code)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return code;
}

std::string LangInfo::currentLanguage()
{
    // BUDGET_LANGUAGE is returned exactly as given, without the normalisation of languageOfLocale.
    if (const char* forced = std::getenv("BUDGET_LANGUAGE"); forced && *forced)
        return forced;
    // LC_ALL, then LC_MESSAGES, then LANG: the first non-empty one decides.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v)
            return languageOfLocale(v);
    return "EN";
}

std::string sessionLanguage()
{
    // The key is this process's own pid, where the signed-on session publishes its properties.
    const automation::Variant props = SharedProperties::instance().get(static_cast<std::int32_t>(::getpid()),
                                                                       budget::service::share_props::kPropsString);
    if (props.isString())
        if (auto language = sessionEntry(props.asString(), budget::service::share_props::kLanguage);
            language && !language->empty())
            return *language;
    return LangInfo::currentLanguage();
}

bool isChineseLanguage(std::string_view language)
{
    // Besides CHS and CHT, codes such as "zh", "zh_CN" or "ZH-tw" count, but "zho" does not, since
    // the third character must be a separator.
    if (language.empty() || automation::equalsNoCase(language, "CHS") || automation::equalsNoCase(language, "CHT"))
        return true;
    return language.size() >= 2 && automation::equalsNoCase(language.substr(0, 2), "zh") &&
           (language.size() == 2 || language[2] == '_' || language[2] == '-');
}

void LangInfo::describe(automation::Members<LangInfo>& m)
{
    namespace lang_info = budget::service::lang_info;
    m.property(lang_info::kCurrentLanguage,
               [](LangInfo&, const automation::Args&) { return automation::Variant(currentLanguage()); });
}

}  // namespace host
