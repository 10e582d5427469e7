/*
 * Tests the store of properties kept per process and the language service. A property set under
 * one process id reads back with its name in any case, is empty under another id, keeps an object
 * as that same object for a second store instance, and reads empty once deleted. The language code
 * comes from a locale name, unless BUDGET_LANGUAGE is set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "automation/ClassRegistry.h"
#include "services/HostServices.h"
#include "services/SharedProperties.h"

namespace {

using automation::Variant;

TEST(ShareProps, PropertiesArePerProcessAndIgnoreCase)
{
    host::registerHostServices();
    const Variant store(automation::createObject("Qorvel.ShareProps"));
    const std::int32_t pid = ::getpid();
    automation::call(store, "SetProperty", pid, "PropsString", "UserName=张三;Language=EN");
    EXPECT_EQ(automation::call(store, "GetProperty", pid, "propsstring").toString(), "UserName=张三;Language=EN");
    // Only the id passed in selects the entries, so the next id sees nothing.
    EXPECT_TRUE(automation::call(store, "GetProperty", pid + 1, "PropsString").isEmpty())
        << "another process sees nothing";

    // Objects are stored as objects: a second store instance sees the same one.
    const Variant other(automation::createObject("Qorvel.ShareProps"));
    automation::call(store, "SetProperty", pid, "Session", other);
    // The second instance reads the very object stored through the first, so all instances share
    // one store.
    EXPECT_EQ(automation::call(other, "GetProperty", pid, "Session").toObject(), other.toObject());

    automation::call(store, "DeleteProperty", pid, "PropsString");
    EXPECT_TRUE(automation::call(store, "GetProperty", pid, "PropsString").isEmpty());
    // Removing the process's entries from the shared instance keeps them out of later tests.
    host::SharedProperties::instance().removeProcess(pid);
}

TEST(LangInfo, SessionCodeOfALocale)
{
    // zh_TW and zh_HK give CHT and every other Chinese locale CHS; C, POSIX and the empty name
    // give EN, and otherwise the language part is upper-cased.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "CHS"}, {"zh_SG", "CHS"},     {"zh", "CHS"}, {"zh_TW.UTF-8", "CHT"}, {"zh_HK", "CHT"},
        {"en_US.UTF-8", "EN"},  {"de_DE@euro", "DE"}, {"C", "EN"},   {"POSIX", "EN"},        {"", "EN"},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(host::LangInfo::languageOfLocale(locale), code) << locale;
}

TEST(LangInfo, SettingOverridesTheLocale)
{
    host::registerHostServices();
    ::setenv("BUDGET_LANGUAGE", "EN", 1);
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // With both set, BUDGET_LANGUAGE wins over LC_ALL; once it is unset, LC_ALL decides.
    EXPECT_EQ(automation::get(automation::createObject("Ovrath.LangInfo"), "CurrentLanguage").toString(), "EN");
    ::unsetenv("BUDGET_LANGUAGE");
    EXPECT_EQ(automation::get(automation::createObject("Ovrath.LangInfo"), "CurrentLanguage").toString(), "CHS");
    ::unsetenv("LC_ALL");
}

}  // namespace
