/*
 * Tests budget::GetLangText, which translates a text through a resource loader made from the class
 * registry and caches each answer by text. WatchedLoader wraps the host's real ResourceLoader: it
 * forwards two properties and LoadString, and logs each string it is asked. SetUp points
 * BUDGET_RESOURCES at the source resources and registers a factory that counts attempts and
 * successful creations. It then signs on in English. The cases cover Chinese pass-through,
 * caching, blanks and apostrophes, a loader that cannot be made, the caller's pending error, and a
 * language fixed when the loader is made.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "automation/ClassRegistry.h"
#include "lang/LangText.h"
#include "services/HostServices.h"
#include "services/ResourceLoader.h"
#include "session/HostObjects.h"
#include "support/SignOn.h"

namespace {

using automation::Variant;

// The host's real resource loader, watched: how often it was made and what
// it was asked.
struct LoaderLog {
    int created = 0;
    int attempts = 0;
    bool fail = false;
    std::vector<std::string> asked;
};
LoaderLog g_log;

class WatchedLoader final : public automation::Dispatch<WatchedLoader> {
public:
    static constexpr std::string_view className = "Brastow.Loader";
    static void describe(automation::Members<WatchedLoader>& m)
    {
        // Both properties are passed straight to the real loader. Whatever GetLangText sets or
        // reads reaches the host's loader unchanged.
        for (const char* name : {"ResFileBaseName", "LanguageID"})
            m.property(
                name, [name](WatchedLoader& w, const automation::Args&) { return automation::get(w.real(), name); },
                [name](WatchedLoader& w, const automation::Args&, const Variant& v) {
                    automation::put(w.real(), name, v);
                });
        m.method("LoadString", 1, 1, [](WatchedLoader& w, const automation::Args& a) {
            // Logged before forwarding, so asked holds the exact string sent after GetLangText
            // trims it.
            g_log.asked.push_back(a.string(0));
            return automation::call(w.real(), "LoadString", a[0]);
        });
    }
    Variant real() { return Variant(m_real); }

private:
    // Each WatchedLoader owns its own real loader.
    std::shared_ptr<host::ResourceLoader> m_real = std::make_shared<host::ResourceLoader>();
};

class LangText : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = {};
        host::registerHostServices();
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        automation::ClassRegistry::instance().registerClass("Brastow.Loader", []() -> automation::ObjectRef {
            // attempts counts every try, but created counts only successes. A refused creation
            // raises attempts alone.
            ++g_log.attempts;
            if (g_log.fail)
                throw automation::Error(automation::err::CannotCreateObject, "loader not installed");
            ++g_log.created;
            return std::make_shared<WatchedLoader>();
        });
        language("EN");
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        testsupport::signOff();
        host::registerHostServices();
        // Clears the error that TheCallersPendingErrorSurvives sets, so it cannot reach the next
        // test.
        automation::clearCurrentError();
    }
    static void language(const std::string& code) { testsupport::signOn(code, "user1"); }
};

TEST_F(LangText, ChineseSessionsSeeTheTextUnchanged)
{
    // The language code matches whatever its case, and a Chinese session returns the text as it
    // is.
    for (const char* code : {"CHS", "chs"}) {
        language(code);
        EXPECT_EQ(budget::GetLangText("科目预算"), "科目预算");
    }
    EXPECT_EQ(g_log.attempts, 0) << "neither the cache nor the loader is made";
}

TEST_F(LangText, EachTextAsksTheLoaderOnceThenTheCacheAnswers)
{
    // The second call is answered from the cache, so the loader is asked only once.
    EXPECT_EQ(budget::GetLangText("科目预算"), "Account budget");
    EXPECT_EQ(budget::GetLangText("科目预算"), "Account budget");
    EXPECT_EQ(g_log.created, 1);
    EXPECT_EQ(g_log.asked, std::vector<std::string>{"科目预算"});

    // Passing true skips the cache and asks the loader again.
    EXPECT_EQ(budget::GetLangText("科目预算", true), "Account budget");
    EXPECT_EQ(g_log.asked.size(), 2u) << "bypassing the cache asks the loader again";
}

struct Shape {
    const char* text;
    const char* asked;   // what the loader receives ("" = not asked)
    const char* answer;  // what the caller gets
};

TEST_F(LangText, BlanksAndApostrophesAroundTheText)
{
    // Only ' ' counts as a blank. Blanks and an apostrophe at either end are stripped before the
    // loader is asked, then put back around the answer. For example, "  科目名称 " asks "科目名称" and
    // returns "  Account name ". An inner apostrophe becomes a space in both the request and the
    // answer. Tabs and the ideographic space are kept.
    const Shape cases[] = {
        {"  科目名称 ", "科目名称", "  Account name "},
        {"'科目预算'", "科目预算", "'Account budget'"},
        {" '科目预算' ", "科目预算", " 'Account budget' "},
        {"'科目预算", "科目预算", "'Account budget"},
        {"科目'预算", "科目 预算", "科目 预算"},  // unknown to the file: the loader's own answer comes back
        {"\u3000科目预算\u3000", "\u3000科目预算\u3000", "\u3000科目预算\u3000"},  // ideographic space is no blank
        {"'", "", "''"},
        {"", "", ""},
        {"   ", "", "   "},
        {"\t科目预算", "\t科目预算", "\t科目预算"},
    };
    for (const auto& c : cases) {
        g_log.asked.clear();
        EXPECT_EQ(budget::GetLangText(c.text), c.answer) << "[" << c.text << "]";
        // An empty asked is checked only for texts made of spaces (including ""). For "'" the log
        // is not checked either way.
        if (*c.asked) {
            EXPECT_EQ(g_log.asked, std::vector<std::string>{c.asked}) << "[" << c.text << "]";
        } else if (std::string(c.text).find_first_not_of(' ') == std::string::npos) {
            EXPECT_TRUE(g_log.asked.empty()) << "[" << c.text << "]";
        }
    }
    // The earlier case cached "  科目名称 " with its blanks, so the bare text misses the cache and
    // asks again.
    g_log.asked.clear();
    budget::GetLangText("科目名称");
    EXPECT_EQ(g_log.asked.size(), 1u) << "the cache key is the text with its blanks";
}

TEST_F(LangText, ALoaderThatCannotBeMadeLeavesTextsUnchangedAndTriesOncePerText)
{
    // The untranslated answer is cached for that text, so the second call makes no new attempt
    // (attempts stays 1). Another text tries the loader again and succeeds.
    g_log.fail = true;
    EXPECT_EQ(budget::GetLangText("科目预算"), "科目预算");
    EXPECT_EQ(budget::GetLangText("科目预算"), "科目预算");
    EXPECT_EQ(g_log.attempts, 1) << "the same text answers from the cache";
    g_log.fail = false;
    EXPECT_EQ(budget::GetLangText("科目名称"), "Account name") << "a different text tries the loader again";
    EXPECT_EQ(budget::GetLangText("科目预算"), "科目预算") << "still the cached untranslated answer";
}

TEST_F(LangText, TheCallersPendingErrorSurvives)
{
    for (bool fail : {false, true}) {
        // Released on each pass, so the loader is created, or fails, inside the GetLangText call
        // being checked.
        budget::ReleaseLangObjects();
        g_log.fail = fail;
        automation::setCurrentError(automation::Error(1004, "Saving failed", "Teskel.BudgetUpdate", "help.html", 7));
        const automation::ErrorInfo before = automation::currentError();
        budget::GetLangText("保存(&S)");
        EXPECT_EQ(automation::currentError(), before) << (fail ? "failure path" : "normal path");
    }
}

TEST_F(LangText, TheLoaderKeepsItsLanguageButChineseStopsTranslationAtOnce)
{
    EXPECT_EQ(budget::GetLangText("科目预算"), "Account budget");
    // The loader keeps the language it was made with, so DE still gets English. The CHS check
    // happens on every call, so it takes effect at once.
    language("DE");
    EXPECT_EQ(budget::GetLangText("科目名称"), "Account name") << "the loader was made for English";
    language("CHS");
    EXPECT_EQ(budget::GetLangText("科目预算"), "科目预算");
}

// StripBlanks removes the spaces at one end and returns how many it removed. A tab stops the
// count, and an all-blank text is emptied from either end.
TEST(StripBlanks, CountsAndRemovesOnlyTheBlanksOfOneEnd)
{
    const struct {
        const char* text;
        bool leading;
        int count;
        const char* rest;
    } cases[] = {
        {"  ab ", true, 2, "ab "}, {"  ab ", false, 1, "  ab"}, {"ab", true, 0, "ab"},      {"   ", true, 3, ""},
        {"   ", false, 3, ""},     {"", true, 0, ""},           {" \tab", true, 1, "\tab"}, {"a b", false, 0, "a b"},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(budget::StripBlanks(t, c.leading), c.count) << "[" << c.text << "]";
        EXPECT_EQ(t, c.rest) << "[" << c.text << "]";
    }
}

}  // namespace
