/*
 * Tests reading session values from the host's real shared-property store, with its language
 * service as the fallback. The service answers with BUDGET_LANGUAGE, which SetUp sets to DE.
 * GetPropsString reads the published string again on every call. GetSessionValue takes the first
 * "name=value" entry whose name matches in any case. It asks the language service only when no
 * string is published, the string is empty, or the store cannot be used.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "automation/ClassRegistry.h"
#include "services/HostServices.h"
#include "session/HostObjects.h"
#include "session/Session.h"
#include "support/SignOn.h"

namespace {

using automation::Variant;

// The host's real shared-property store and language service; each test
// publishes the properties string it needs.
class SessionValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::registerHostServices();
        // Releases host objects so the store and service are created again for this test.
        budget::ReleaseHostObjects();
        ::setenv("BUDGET_LANGUAGE", "DE", 1);  // what the language service answers
    }
    void TearDown() override
    {
        testsupport::signOff();
        host::registerHostServices();
        budget::ReleaseHostObjects();
        ::unsetenv("BUDGET_LANGUAGE");
    }
    static void publish(const Variant& props) { testsupport::publishSession(props); }
};

struct Case {
    const char* props;
    const char* name;
    const char* answer;
};

TEST_F(SessionValues, EntriesOfThePropertiesString)
{
    // Names match whole entries, ignoring case. The value runs from the first '=' to the next ';':
    // "Conn=a=b;Language=EN" gives "a=b". The first duplicate wins. A missing name in a non-empty
    // string gives "" without asking the language service.
    const Case cases[] = {
        {"Language=CHS;UserName=user1", "Language", "CHS"},
        {"Language=CHS;UserName=user1", "language", "CHS"},
        {"UserName=user1;Language=EN", "Language", "EN"},
        {"UserName=user1;Language=EN;", "Language", "EN"},
        {"Language=;X=1", "Language", ""},
        {"UserName=user1", "Language", ""},                // the language service is not asked
        {"SubLanguage=xx;Language=EN", "Language", "EN"},  // a key inside another entry's name does not match
        {"SubLanguage=xx", "Language", ""},
        {"Conn=a=b;Language=EN", "Conn", "a=b"},
        {"Language=EN;Language=FR", "Language", "EN"},
        {"UserName=张三;Language=EN", "UserName", "张三"},
    };
    for (const auto& c : cases) {
        publish(c.props);
        EXPECT_EQ(budget::GetSessionValue(c.name), c.answer) << c.props << " / " << c.name;
    }
}

TEST_F(SessionValues, PropertiesStringIsReadAnewEachTime)
{
    publish("Language=EN");
    EXPECT_EQ(budget::GetPropsString(), "Language=EN");
    publish("Language=CHS");
    EXPECT_EQ(budget::GetSessionValue("Language"), "CHS");
}

TEST_F(SessionValues, WithoutAPropertiesStringTheLanguageServiceAnswers)
{
    // Without a published string, the language service answers DE for any name asked. An empty
    // string behaves the same way.
    EXPECT_EQ(budget::GetPropsString(), "");
    EXPECT_EQ(budget::GetSessionValue("Language"), "DE");
    EXPECT_EQ(budget::GetSessionValue("UserName"), "DE") << "whatever name was asked";
    publish("");
    EXPECT_EQ(budget::GetSessionValue("Language"), "DE");
}

TEST_F(SessionValues, AStoreThatCannotBeReachedFallsBackToTheLanguageService)
{
    // With the store class unregistered, GetPropsString raises but GetSessionValue falls back.
    automation::ClassRegistry::instance().unregisterClass("Qorvel.ShareProps");
    EXPECT_THROW(budget::GetPropsString(), automation::Error);
    EXPECT_EQ(budget::GetSessionValue("Language"), "DE");
}

TEST_F(SessionValues, NothingToAskGivesTheEmptyString)
{
    automation::ClassRegistry::instance().unregisterClass("Qorvel.ShareProps");
    automation::ClassRegistry::instance().unregisterClass("Ovrath.LangInfo");
    // With both classes gone, the answer is empty rather than an error. Once the service is
    // registered again, it is created at the next use.
    EXPECT_EQ(budget::GetSessionValue("Language"), "");

    // The failed creation is retried at the next use.
    host::registerHostServices();
    automation::ClassRegistry::instance().unregisterClass("Qorvel.ShareProps");
    EXPECT_EQ(budget::GetSessionValue("Language"), "DE");
}

TEST_F(SessionValues, AValueThatIsNoTextRaisesFromGetPropsStringButNotFromGetSessionValue)
{
    // A null value is not text: GetPropsString raises, while GetSessionValue falls back to DE.
    publish(Variant::null());
    EXPECT_THROW(budget::GetPropsString(), automation::Error);
    EXPECT_EQ(budget::GetSessionValue("Language"), "DE");
}

}  // namespace
