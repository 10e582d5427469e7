// The global message helper: boxes through the toolkit, answers as
// scripted, error reports read from the late-bound error object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WindowServicesFixture.h"
#include "automation/ErrObject.h"
#include "automation/Globals.h"
#include "forms/Forms.h"
#include "foundation/ObjectList.h"
#include "services/HostContext.h"
#include "services/MessageHelper.h"

namespace servicetest {
namespace {

using automation::ByRef;
using automation::Variant;

// Each test registers the host services and signs the process on in Chinese; TearDown clears the
// pending late-bound error, which the error report test leaves set on purpose, before signing off.
class MessageHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::registerHostServices();
        signOn("CHS");
    }
    void TearDown() override
    {
        automation::clearCurrentError();
        signOff();
    }
    // Reached by name, as the component reaches it.
    static Variant helper() { return Variant(automation::globalObject("MessageHelper")); }

    // Declared as a member, the toolkit is current for the whole test, and its destructor fails
    // the test for any scripted answer that no call used.
    ScriptedToolkit m_tk;
};

TEST_F(MessageHelperTest, MessagesGoThroughTheToolkitWithTheTitleOfTheLanguage)
{
    // The title follows the Language entry wherever it stands and in any case, so "chs" still gets
    // the Chinese title; a language with no title of its own, such as DE, gets the English one.
    const std::pair<const char*, const char*> cases[] = {
        {"Language=CHS;UserName=manager", "提示"},
        {"UserName=manager;Language=EN", "Notice"},
        {"UserName=manager;Language=chs", "提示"},
        {"Language=DE", "Notice"},
    };
    for (const auto& [props, title] : cases) {
        publishSession(props);
        automation::call(helper(), "ShowMessage", "该核算组合已经录入，请重新录入。");
        // Asserted before back(), which would be undefined on an empty list.
        ASSERT_FALSE(m_tk->messages().empty());
        const auto& shown = m_tk->messages().back();
        EXPECT_EQ(shown.text, "该核算组合已经录入，请重新录入。") << props;
        EXPECT_EQ(shown.title, title) << props;
        EXPECT_FALSE(shown.question);
    }
}

// For each scripted answer, AskYesNo returns the Boolean and writes 6 for yes or 7 for no through
// the reference; the comparison with a 16-bit Variant also checks the type written.
TEST_F(MessageHelperTest, AYesNoQuestionAnswersAsScriptedAndWritesTheButtonCode)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        m_tk->answerNextQuestion(yes);
        // Starting at zero shows that the call wrote the code.
        Variant answer(std::int16_t{0});
        const Variant result = automation::call(helper(), "AskYesNo", "是否要保存已修改的数据？", ByRef(answer));
        EXPECT_EQ(result, Variant(yes));
        EXPECT_EQ(answer, Variant(static_cast<std::int16_t>(yes ? 6 : 7))) << "a 16-bit button code";
        ASSERT_FALSE(m_tk->messages().empty());
        EXPECT_TRUE(m_tk->messages().back().question);
        EXPECT_EQ(m_tk->messages().back().text, "是否要保存已修改的数据？");
    }
    // The answer argument may be left out.
    m_tk->answerNextQuestion(true);
    // Without the reference argument the call still answers; the answer scripted just above is
    // used here, else the toolkit would report it left over.
    EXPECT_TRUE(automation::call(helper(), "AskYesNo", "继续？").toBool());
}

// The save question offers three buttons and answers each with its code;
// a question about what cannot be undone makes No the default button.
TEST_F(MessageHelperTest, TheSaveQuestionAnswersSaveDiscardOrCancelAndYesNoMayDefaultToNo)
{
    struct Case {
        forms::Answer scripted;
        std::int16_t code;
    };
    // The scripted Yes, No and Cancel must give 6, 7 and 2, both as the result and through the
    // reference.
    for (const Case c : {Case{forms::Answer::Yes, 6}, Case{forms::Answer::No, 7}, Case{forms::Answer::Cancel, 2}}) {
        m_tk->answerNextQuestion(c.scripted);
        Variant answer(std::int16_t{0});
        const Variant result = automation::call(helper(), "AskSaveDiscardCancel", "是否要保存已修改的数据？", ByRef(answer));
        EXPECT_EQ(result.toInt32(), c.code);
        EXPECT_EQ(answer, Variant(c.code));
        EXPECT_EQ(m_tk->messages().back().kind, forms::Question::SaveDiscardCancel);
    }

    // The fourth argument chooses the kind of question: true asks YesNoDefaultNo, false the plain
    // YesNo; each call uses one scripted answer.
    m_tk->answerNextQuestion(false);
    Variant answer(std::int16_t{0});
    EXPECT_FALSE(automation::call(helper(), "AskYesNo", "删除？", ByRef(answer), true).toBool());
    EXPECT_EQ(m_tk->messages().back().kind, forms::Question::YesNoDefaultNo);
    m_tk->answerNextQuestion(true);
    EXPECT_TRUE(automation::call(helper(), "AskYesNo", "继续？", ByRef(answer), false).toBool());
    EXPECT_EQ(m_tk->messages().back().kind, forms::Question::YesNo);
}

// Each case makes its error current, then ReportError reads it through the error object and must
// show exactly one message containing every expected part.
TEST_F(MessageHelperTest, AnErrorReportShowsNumberDescriptionAndSource)
{
    struct Case {
        const char* name;
        const char* props;
        automation::Error error;
        std::vector<Variant> extra;
        std::vector<std::string> shown;
    };
    // The cases cover a custom error in Chinese with its number in decimal and hex, a run-time
    // error with an empty description that shows the standard one, and an error without a source
    // whose extra values follow one per line.
    const Case cases[] = {
        {"a refused right, in Chinese",
         "Language=CHS",
         automation::Error(budget::ledger::kErrAccessDenied, "用户 clerk 没有科目预算设置的权限",
                           "Mirrow.SecurityInfo"),
         {},
         {"错误 -2147220500 (0x800403EC)：用户 clerk 没有科目预算设置的权限", "来源：Mirrow.SecurityInfo"}},
        {"a run-time error without a description, in English",
         "Language=EN",
         automation::Error(automation::err::TypeMismatch, "", "Budget"),
         {},
         {"Error 13: " + automation::standardDescription(automation::err::TypeMismatch), "Source: Budget"}},
        {"extra values, one a line",
         "Language=EN",
         automation::Error(5, "bad call"),
         {Variant("account 1001"), Variant(std::int32_t{12})},
         {"Error 5: bad call\naccount 1001\n12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publishSession(c.props);
        automation::setCurrentError(c.error);
        auto extra = std::make_shared<foundation::ObjectList>();
        for (const auto& v : c.extra)
            extra->add(v);
        // Counting from the size before the call checks that this case adds exactly one message,
        // whatever earlier cases showed.
        const auto before = m_tk->messages().size();
        EXPECT_TRUE(automation::call(helper(), "ReportError", automation::errObject(), extra).toBool());
        ASSERT_EQ(m_tk->messages().size(), before + 1);
        const auto& shown = m_tk->messages().back();
        for (const auto& part : c.shown)
            EXPECT_NE(shown.text.find(part), std::string::npos) << "\"" << shown.text << "\" lacks \"" << part << "\"";
        // With no source, no Source line is written at all.
        if (c.error.source().empty()) {
            EXPECT_EQ(shown.text.find("Source"), std::string::npos) << shown.text;
        }
        // Reporting does not clear the error; it is still current afterwards, which is why
        // TearDown clears it.
        EXPECT_EQ(automation::currentError().number, c.error.number()) << "the report leaves the error pending";
    }
}

// With no current error ReportError answers false and the toolkit records no message.
TEST_F(MessageHelperTest, NoErrorShowsNothing)
{
    automation::clearCurrentError();
    EXPECT_FALSE(
        automation::call(helper(), "ReportError", automation::errObject(), std::make_shared<foundation::ObjectList>())
            .toBool());
    EXPECT_TRUE(m_tk->messages().empty());
}

// SelectAllText selects from 0 over the length in characters, not bytes: the four-character
// Chinese text gives 4, the empty text 0; selecting (1, 0) first shows that the call moved the
// selection.
TEST_F(MessageHelperTest, SelectAllTextSelectsTheWholeTextInCharacters)
{
    auto window = std::make_shared<forms::Window>("frmEntry");
    auto box = window->add<forms::TextBox>("txtItem");
    const std::pair<const char*, int> cases[] = {{"03.01", 5}, {"销售一部", 4}, {"", 0}};
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(text);
        box->setText(text);
        box->select(1, 0);
        // The box goes in as an object reference passed by reference, the way a script passes a
        // control.
        Variant ref{automation::ObjectRef(box)};
        automation::call(helper(), "SelectAllText", ByRef(ref));
        EXPECT_EQ(box->selStart(), 0);
        EXPECT_EQ(box->selLength(), length);
        EXPECT_EQ(box->selText(), text);
    }
}

}  // namespace
}  // namespace servicetest
