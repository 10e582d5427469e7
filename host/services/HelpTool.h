#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace forms {
class Window;
}

namespace host {

// "Halvick.ClsCHMHelp": the help tool. Help pages are text files
// <resources>/help/<topic>.<language>.txt, one per topic and language.
//
//   ShowHELP(topic [, command, text1, number1, text2, number2])
//     Shows the page of topic in the session language (the "Language" of the
//     session's properties string, else the user's) in the help window,
//     a modeless window "frmHelp" of this tool: opened at the first call,
//     brought to the front with the new page at every later one while it is
//     open, opened again after the user closed it. A Chinese language takes
//     the "CHS" page; any other its own page when there is one, else the
//     "EN" page. A topic without a page shows a page saying that there is no
//     help for it. command and the further arguments (a 16-bit 0, texts and
//     numbers of the caller) do not change what is shown. Answers true when
//     the topic had a page.
//
// Page files are UTF-8 text with a little markup: a first line "# title"
// gives the window caption, "## heading" starts a section, "- " a bulleted
// line; every other line is shown as it stands, blank lines between
// paragraphs.
class HelpTool final : public automation::Dispatch<HelpTool> {
public:
    static constexpr std::string_view className = budget::service::kHelpTool;
    static void describe(automation::Members<HelpTool>& m);

    HelpTool();
    ~HelpTool() override;

    bool showHelp(std::int32_t topic);

    // The help window (created at the first showHelp; nothing before).
    const std::shared_ptr<forms::Window>& window() const { return m_window; }

    struct Page {
        std::string title;
        std::string text;  // as shown: headings marked, bullets indented
    };
    // The page file of topic in language; nothing when there is none. The
    // language reaches the file name only as the upper-cased letters of a
    // short code ("CHS", "EN", "DE"), never as a path.
    static std::optional<std::filesystem::path> pageFile(std::int32_t topic, std::string_view language);
    static Page render(std::string_view source);
    // The page shown for a topic without a page file.
    static Page missingPage(std::int32_t topic, std::string_view language);

private:
    void createWindow();

    std::shared_ptr<forms::Window> m_window;
};

}  // namespace host
