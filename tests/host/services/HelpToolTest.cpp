// The help tool: the help window shows the page of the topic in the session
// language, is reused while open, and shows a page of its own for a topic
// without help.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowServicesFixture.h"
#include "automation/ClassRegistry.h"
#include "forms/Forms.h"
#include "services/HelpTool.h"

namespace servicetest {
namespace {

using automation::Variant;

// The help topic with page files; pageFile turns it into "370026.EN.txt" or "370026.CHS.txt".
constexpr std::int32_t kEditorTopic = 370026;

class HelpToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::registerHostServices();
        // Each test gets a fresh tool. Host services are registered first, and the tool is then
        // created by its class name.
        m_tool = Variant(automation::createObject("Halvick.ClsCHMHelp"));
    }
    void TearDown() override
    {
        // Releasing the tool's reference comes before signOff.
        m_tool = Variant();
        signOff();
    }

    // The call every window of the component makes on F1.
    bool showHelp(std::int32_t topic)
    {
        // ShowHELP takes six arguments, and only the topic varies here. It returns true when the
        // topic has a page and false when it does not, but the window is shown in both cases.
        return automation::call(m_tool, "ShowHELP", topic, std::int16_t{0}, "", std::int32_t{0}, "", std::int32_t{0})
            .toBool();
    }
    forms::Window& window() const
    {
        // The window exists only after the first ShowHELP, so calling this earlier throws
        // logic_error and does not dereference null.
        const auto& w = std::dynamic_pointer_cast<host::HelpTool>(m_tool.toObject())->window();
        if (!w)
            throw std::logic_error("no help window yet");
        return *w;
    }
    std::string pageText() const { return window().control<forms::TextBox>("txtPage").text(); }

    // Members are destroyed in reverse order, so m_tool is released before m_tk.
    ScriptedToolkit m_tk;
    Variant m_tool;
};

TEST_F(HelpToolTest, TheEditorsPageInTheSessionLanguage)
{
    struct Case {
        const char* props;
        const char* caption;
        std::vector<const char*> parts;
    };
    // "chs" in lower case matches CHS, and the unknown "DE" falls back to the English page. The
    // second and fourth cases each check only one section.
    const Case cases[] = {
        {"Language=CHS;UserName=manager",
         "科目预算",
         {"■ 预算控制数", "(综合本位币)", "核算项目", "自动编制预算", "F1"}},
        {"UserName=manager;Language=chs", "科目预算", {"■ 原币与本位币"}},
        {"Language=EN;UserName=manager",
         "Account budget",
         {"■ The budget limits", "(All currencies in local currency)", "\"Items\"", "\"Auto compile\"", "  • F1"}},
        {"Language=DE", "Account budget", {"■ Saving"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props);
        publishSession(c.props);
        EXPECT_TRUE(showHelp(kEditorTopic));
        EXPECT_TRUE(window().isShown());
        EXPECT_FALSE(window().isModal()) << "help stays open beside the editor";
        EXPECT_EQ(window().caption(), c.caption);
        const std::string text = pageText();
        for (const char* part : c.parts)
            EXPECT_NE(text.find(part), std::string::npos) << "the page lacks \"" << part << "\"";
        // A raw "## " here would mean section markers were copied instead of rendered as "■ ".
        EXPECT_EQ(text.find("## "), std::string::npos) << "markup is rendered";
        EXPECT_TRUE(window().control<forms::TextBox>("txtPage").locked()) << "the page is read-only";
    }
}

TEST_F(HelpToolTest, TheWindowIsReusedWhileOpenAndOpensAgainAfterItWasClosed)
{
    publishSession("Language=CHS");
    showHelp(kEditorTopic);
    // The window's address is kept so later calls can be shown to reuse this same object.
    forms::Window* first = &window();
    publishSession("Language=EN");
    showHelp(kEditorTopic);
    EXPECT_EQ(&window(), first);
    EXPECT_EQ(window().caption(), "Account budget") << "the open window takes the new page";
    EXPECT_TRUE(window().isActive());

    // Closing unloads the window, yet the next ShowHELP brings back the same Window object, not a
    // new one.
    window().control<forms::CommandButton>("btnClose").click();
    EXPECT_FALSE(window().isLoaded());
    showHelp(kEditorTopic);
    EXPECT_EQ(&window(), first);
    EXPECT_TRUE(window().isShown());

    window().pressEscape();
    EXPECT_FALSE(window().isShown()) << "Escape closes the help window";
}

TEST_F(HelpToolTest, ThePageFillsTheWindowAboveItsCloseButton)
{
    publishSession("Language=EN");
    showHelp(kEditorTopic);
    // The window is resized first, so the layout checks below hold at a size the test chose and
    // not only at the initial size.
    window().move(window().left(), window().top(), 12000, 9000);
    const auto& page = window().control<forms::TextBox>("txtPage");
    const auto& close = window().control<forms::CommandButton>("btnClose");
    EXPECT_GT(page.width(), window().scaleWidth() / 2);
    EXPECT_LE(page.left() + page.width(), window().scaleWidth());
    EXPECT_LE(page.top() + page.height(), close.top());
    EXPECT_LE(close.top() + close.height(), window().scaleHeight());
    EXPECT_EQ(close.caption(), "&Close");
}

TEST_F(HelpToolTest, ATopicWithoutAPageSaysSo)
{
    // Zero and negative topics also get the no-help page, and the text repeats the number as
    // given, sign included.
    const struct {
        const char* props;
        std::int32_t topic;
        const char* text;
    } cases[] = {
        {"Language=CHS", 370027, "没有主题 370027 的帮助。"},
        {"Language=EN", 1, "There is no help for topic 1."},
        {"Language=EN", 0, "There is no help for topic 0."},
        {"Language=EN", -370026, "There is no help for topic -370026."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        publishSession(c.props);
        EXPECT_FALSE(showHelp(c.topic));
        EXPECT_TRUE(window().isShown());
        EXPECT_EQ(pageText(), c.text);
    }
}

TEST_F(HelpToolTest, ALanguageReachesTheFileNameOnlyAsALanguageCode)
{
    const auto english = host::HelpTool::pageFile(kEditorTopic, "EN");
    ASSERT_TRUE(english);
    // The file name is "topic.LANGUAGE.txt".
    EXPECT_EQ(english->filename(), "370026.EN.txt");
    EXPECT_EQ(host::HelpTool::pageFile(kEditorTopic, "CHS")->filename(), "370026.CHS.txt");
    // "zh_CN" maps to the CHS page.
    EXPECT_EQ(host::HelpTool::pageFile(kEditorTopic, "zh_CN")->filename(), "370026.CHS.txt");
    // Any value that is not a known language code, including strings with path separators or
    // parent-directory steps, gives the same file as English, so such text never reaches the file
    // name.
    for (const char* language : {"../../etc/passwd", "EN/../CHS", "fr", "E"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(host::HelpTool::pageFile(kEditorTopic, language), english);
    }
    // A topic with no page file gives an empty result, not a file name.
    EXPECT_FALSE(host::HelpTool::pageFile(999, "EN"));
}

TEST(HelpPage, MarkupIsRendered)
{
    const auto page =
        host::HelpTool::render("\xEF\xBB\xBF# Title\r\n\r\nIntro line.\r\n## Section\n- first\n- second\n\n");
    EXPECT_EQ(page.title, "Title");
    EXPECT_EQ(page.text, "Intro line.\n■ Section\n  • first\n  • second");
    // A "# " line that is not the first line is not taken as the title.
    EXPECT_EQ(host::HelpTool::render("No title\n# not a title").title, "");
}

}  // namespace
}  // namespace servicetest
