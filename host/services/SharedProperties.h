#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// The process-wide shared-property store: the signed-on session publishes its
// properties under its process id; any component of the process reads them.
// Names compare without regard to case.
class SharedProperties final {
public:
    static SharedProperties& instance();

    void set(std::int32_t processId, std::string_view name, automation::Variant value);
    // Empty when nothing is stored under the name.
    automation::Variant get(std::int32_t processId, std::string_view name) const;
    void remove(std::int32_t processId, std::string_view name);
    void removeProcess(std::int32_t processId);

private:
    SharedProperties() = default;
    std::map<std::int32_t, std::map<std::string, automation::Variant, std::less<>>> m_byProcess;
};

// "Qorvel.ShareProps": GetProperty(processId, name), SetProperty(processId,
// name, value), DeleteProperty(processId, name).
class ShareProps final : public automation::Dispatch<ShareProps> {
public:
    static constexpr std::string_view className = budget::service::kShareProps;
    static void describe(automation::Members<ShareProps>& m);
};

// "Ovrath.LangInfo": CurrentLanguage, the user's language as a session code:
// "CHS" for Simplified Chinese, "CHT" for Traditional Chinese, else the upper-
// cased language of the locale ("EN", "DE" …). The setting BUDGET_LANGUAGE
// overrides the locale.
class LangInfo final : public automation::Dispatch<LangInfo> {
public:
    static constexpr std::string_view className = budget::service::kLangInfo;
    static void describe(automation::Members<LangInfo>& m);
    static std::string languageOfLocale(std::string_view locale);
    static std::string currentLanguage();
};

// The language of this process's signed-on session: the "Language" entry of
// the "PropsString" it published, else the user's (LangInfo).
std::string sessionLanguage();

// Whether the host's own windows speak Chinese in a session language:
// "CHS", "CHT" or a "zh" code (any case), and the empty language, since the
// system's own texts are Chinese.
bool isChineseLanguage(std::string_view language);

}  // namespace host
