/*
 * Tests the translation loader that the host services register under a program id. Each fixture
 * test gets its own resource folder in the temporary directory, points BUDGET_RESOURCES at it,
 * writes PO files into its lang subfolder and removes the folder afterwards. A loader takes a base
 * file name and a language through two properties, and LoadString then answers the translation of
 * a text, or the text itself when no translation applies. A last test reads the translations
 * shipped with the sources instead of written ones.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "automation/ClassRegistry.h"
#include "services/HostServices.h"

namespace fs = std::filesystem;
using automation::Variant;

namespace {

// A resource folder of the test's own with translation files written per case.
class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::registerHostServices();
        // The process id and the test's name keep the folders of concurrent runs and of different
        // tests apart, so no test reads another's files.
        m_dir = fs::temp_directory_path() / ("budget-res-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "lang");
        ::setenv("BUDGET_RESOURCES", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("BUDGET_RESOURCES");
        fs::remove_all(m_dir);
    }
    void writePo(const std::string& name, const std::string& body)
    {
        // Every file opens with the PO header entry declaring UTF-8, so each case's body is read
        // as the entries that follow it.
        std::ofstream(m_dir / "lang" / name) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                             << body;
    }
    // Both properties are set before the loader is returned, so each LoadString below runs on a
    // loader that knows its file name and language.
    static Variant loader(const char* base, const char* language)
    {
        const Variant l(automation::createObject("Brastow.Loader"));
        automation::put(l, "ResFileBaseName", base);
        automation::put(l, "LanguageID", language);
        return l;
    }
    fs::path m_dir;
};

TEST_F(Loader, AnswersTranslationsAndLeavesUnknownTextsAlone)
{
    // Four entries: a plain translation, one marked fuzzy, one with an empty msgstr, and one whose
    // msgstr is split over continuation strings that must be joined.
    writePo("tzo.EN.po", "msgid \"科目预算\"\nmsgstr \"Account budget\"\n\n"
                         "#, fuzzy\nmsgid \"汇率：\"\nmsgstr \"Rate:\"\n\n"
                         "msgid \"币别：\"\nmsgstr \"\"\n\n"
                         "msgid \"多行\"\nmsgstr \"\"\n\"two \"\n\"parts\"\n");
    const struct {
        const char* language;
        const char* text;
        const char* answer;
    } cases[] = {
        {"EN", "科目预算", "Account budget"},
        {"en", "科目预算", "Account budget"},  // the file name matches without regard to case
        {"EN", "多行", "two parts"},
        {"EN", "未知文本", "未知文本"},  // unknown text
        {"EN", "汇率：", "汇率："},      // fuzzy entries are not translations
        {"EN", "币别：", "币别："},      // untranslated entry
        {"CHS", "科目预算", "科目预算"},
        {"FR", "科目预算", "科目预算"},  // no file for the language
        {"", "科目预算", "科目预算"},
    };
    // Each case gets a new loader, so a file read for one language cannot carry over into the next
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(automation::call(loader("tzo", c.language), "LoadString", c.text).toString(), c.answer)
            << c.language << " " << c.text;
}

TEST_F(Loader, ADamagedFileIsAnErrorThatNamesIt)
{
    // The msgstr lacks its closing quote, so the file cannot be parsed.
    writePo("tzo.EN.po", "msgid \"科目预算\"\nmsgstr \"Account budget\n");
    try {
        automation::call(loader("tzo", "EN"), "LoadString", "科目预算");
        FAIL() << "a damaged file is reported";
    } catch (const automation::Error& e) {
        EXPECT_NE(e.description().find("tzo.EN.po"), std::string::npos) << e.description();
    }
}

// No fixture here: the variable points at the source tree's resources and is unset at the end; a
// text with no entry comes back unchanged.
TEST(ShippedTranslations, EnglishFileLoadsAndTranslatesTheEditorCaption)
{
    host::registerHostServices();
    ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
    const Variant l(automation::createObject("Brastow.Loader"));
    automation::put(l, "ResFileBaseName", "tzo");
    automation::put(l, "LanguageID", "EN");
    EXPECT_EQ(automation::call(l, "LoadString", "科目预算").toString(), "Account budget");
    EXPECT_EQ(automation::call(l, "LoadString", "no such text").toString(), "no such text");
    ::unsetenv("BUDGET_RESOURCES");
}

}  // namespace
