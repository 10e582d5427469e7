/*
 * Tests budget::ApplyFormFont, which asks a font service made from the class registry to set a
 * form's font for the session language. RecordingFontService stands in for that service and
 * appends each language it receives to g_fonts. The registered factory counts every creation
 * attempt and throws while g_fonts.fail is set. Each test publishes a session properties string to
 * choose the language. TearDown releases the language objects, so every test creates its service
 * anew.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "lang/LangText.h"
#include "services/HostServices.h"
#include "session/HostObjects.h"
#include "support/SignOn.h"

namespace {

using automation::Variant;

// Records what the form resource service is asked.
struct FontLog {
    int attempts = 0;
    bool fail = false;
    std::vector<std::string> languages;
};
// Shared by the factory lambda and the service. SetUp resets it, because all tests run in one
// process.
FontLog g_fonts;

class RecordingFontService final : public automation::Dispatch<RecordingFontService> {
public:
    static constexpr std::string_view className = "Test.FontService";
    static void describe(automation::Members<RecordingFontService>& m)
    {
        // Accepts exactly two arguments and records the second one, the language. The form
        // argument is ignored.
        m.method("SetFrmFont", 2, 2, [](RecordingFontService&, const automation::Args& a) {
            g_fonts.languages.push_back(a.string(1));
            return Variant();
        });
    }
};

class FormFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fonts = {};
        host::registerHostServices();
        automation::ClassRegistry::instance().registerClass("Dunmere.DunmereLoader", []() -> automation::ObjectRef {
            // Counted before the fail check, so refused creations show in attempts too.
            ++g_fonts.attempts;
            if (g_fonts.fail)
                throw automation::Error(automation::err::CannotCreateObject, "font service not installed");
            return std::make_shared<RecordingFontService>();
        });
    }
    void TearDown() override
    {
        automation::ClassRegistry::instance().unregisterClass("Dunmere.DunmereLoader");
        // Drops the held service and the kept language, so the next test's counts start from a new
        // creation.
        budget::ReleaseLangObjects();
        testsupport::signOff();
        ::unsetenv("BUDGET_LANGUAGE");
    }
    static void language(const std::string& props) { testsupport::publishSession(Variant(props)); }
    const Variant form{Variant::nothing()};
};

// The language from the first call (EN) is kept, so the later CHS session still sends "EN". Both
// calls share one service.
TEST_F(FormFont, TheFirstLanguageSeenIsKept)
{
    language("Language=EN");
    budget::ApplyFormFont(form);
    language("Language=CHS");
    budget::ApplyFormFont(form);
    EXPECT_EQ(budget::FontLanguage(), "EN");
    EXPECT_EQ(g_fonts.languages, (std::vector<std::string>{"EN", "EN"}));
    EXPECT_EQ(g_fonts.attempts, 1) << "one service for the component's life";
}

// With no Language entry, the language service answers the empty value of BUDGET_LANGUAGE. An
// empty answer is not kept, so the next call reads EN.
TEST_F(FormFont, AnEmptyLanguageIsAskedAgainAtTheNextWindow)
{
    ::setenv("BUDGET_LANGUAGE", "", 1);
    language("UserName=user1");
    budget::ApplyFormFont(form);
    EXPECT_EQ(budget::FontLanguage(), "");
    language("Language=EN");
    budget::ApplyFormFont(form);
    EXPECT_EQ(g_fonts.languages, (std::vector<std::string>{"", "EN"}));
}

// A failed creation is not remembered. Each call tries again (attempts 2), and the first success
// sends EN once.
TEST_F(FormFont, AMissingServiceRaisesAndIsTriedAgain)
{
    language("Language=EN");
    g_fonts.fail = true;
    EXPECT_THROW(budget::ApplyFormFont(form), automation::Error);
    EXPECT_THROW(budget::ApplyFormFont(form), automation::Error);
    EXPECT_EQ(g_fonts.attempts, 2);
    g_fonts.fail = false;
    budget::ApplyFormFont(form);
    EXPECT_EQ(g_fonts.languages, std::vector<std::string>{"EN"});
}

}  // namespace
