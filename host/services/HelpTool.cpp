/*
 * Shows help pages in one modeless window kept for the life of the tool. showHelp resolves the
 * page file through pageFile, with the session language narrowed to a short code and English as
 * the last resort, reads it, and turns its light markup into a title and plain text with render. A
 * topic without a readable file gets missingPage. The window is built once by createWindow and
 * reused; its handlers hold it weakly, and the destructor unloads it.
 */
#include "services/HelpTool.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "forms/Buttons.h"
#include "forms/TextBox.h"
#include "forms/Window.h"
#include "services/FormFontLoader.h"
#include "services/Resources.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

using automation::Args;
using automation::Variant;

// Layout sizes are in the window's scale units, the same units as the 9600 by 7200 initial size.
constexpr int kMargin = 120;
constexpr int kButtonWidth = 1200;
constexpr int kButtonHeight = 375;

// A short language code as the page files name it: two to eight ASCII
// letters, upper-cased; anything else is no code.
std::optional<std::string> fileCode(std::string_view language)
{
    // Only pure ASCII letters of length 2 to 8 qualify: "de" becomes "DE", while "en-US" or "x"
    // give no code.
    if (language.size() < 2 || language.size() > 8)
        return std::nullopt;
    std::string code;
    for (char c : language) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return std::nullopt;
        code += c;
    }
    return code;
}

std::optional<std::string> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

// The page fills the window above the Close button at its lower right.
void layout(forms::Window& window)
{
    auto& page = window.control<forms::TextBox>("txtPage");
    auto& close = window.control<forms::CommandButton>("btnClose");
    const int width = window.scaleWidth();
    const int height = window.scaleHeight();
    // With a scale height of 7200 the button top is 7200 - 120 - 375 = 6705, and the page then
    // gets 6705 - 240 = 6465 in height; every size is clamped at 0 for a tiny window.
    const int buttonTop = std::max(0, height - kMargin - kButtonHeight);
    close.move(std::max(0, width - kMargin - kButtonWidth), buttonTop, kButtonWidth, kButtonHeight);
    page.move(kMargin, kMargin, std::max(0, width - 2 * kMargin), std::max(0, buttonTop - 2 * kMargin));
}

std::string_view stripLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

HelpTool::HelpTool() = default;

HelpTool::~HelpTool()
{
    // Exceptions from unload are swallowed because a destructor must not throw.
    if (!m_window)
        return;
    try {
        m_window->unload();
    } catch (const std::exception&) {
        // The window goes with the tool either way.
    }
}

std::optional<std::filesystem::path> HelpTool::pageFile(std::int32_t topic, std::string_view language)
{
    // Topics of 0 or below never have a page.
    if (topic <= 0)
        return std::nullopt;
    std::vector<std::string> codes;
    if (isChineseLanguage(language))
        codes.emplace_back("CHS");
    else if (auto code = fileCode(language))
        codes.push_back(*code);
    // English is always the last fallback, after the Chinese page or the language's own page.
    codes.emplace_back("EN");
    const auto dir = resourceDir() / "help";
    for (const auto& code : codes) {
        auto file = dir / (std::to_string(topic) + "." + code + ".txt");
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return std::nullopt;
}

HelpTool::Page HelpTool::render(std::string_view source)
{
    // A UTF-8 byte order mark at the start is dropped so that it cannot hide a "# " title line.
    if (source.starts_with("\xEF\xBB\xBF"))
        source.remove_prefix(3);
    Page page;
    std::vector<std::string> lines;
    bool first = true;
    while (!source.empty()) {
        const auto end = source.find('\n');
        const std::string_view line = stripLineEnd(source.substr(0, end));
        // A last line without a newline ends the loop by leaving source empty.
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        // Only the very first line can be a title; a "# " line anywhere later is shown as it
        // stands.
        if (first && line.starts_with("# ")) {
            page.title = std::string(line.substr(2));
            first = false;
            continue;
        }
        first = false;
        if (line.starts_with("## "))
            lines.push_back("■ " + std::string(line.substr(3)));
        else if (line.starts_with("- "))
            lines.push_back("  • " + std::string(line.substr(2)));
        else
            lines.emplace_back(line);
    }
    // Blank lines left at either end, including one after the title line, are trimmed so the text
    // starts and ends with content.
    while (!lines.empty() && lines.front().empty())
        lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    for (std::size_t i = 0; i < lines.size(); ++i)
        page.text += (i ? "\n" : "") + lines[i];
    return page;
}

HelpTool::Page HelpTool::missingPage(std::int32_t topic, std::string_view language)
{
    const std::string n = std::to_string(topic);
    if (isChineseLanguage(language))
        return {"帮助", "没有主题 " + n + " 的帮助。"};
    return {"Help", "There is no help for topic " + n + "."};
}

void HelpTool::createWindow()
{
    m_window = std::make_shared<forms::Window>("frmHelp");
    m_window->setStartPosition(forms::StartPosition::CenterScreen);
    // The initial size is set before the controls exist; layout positions them when the window
    // resizes.
    m_window->move(0, 0, 9600, 7200);
    auto page = m_window->add<forms::TextBox>("txtPage");
    page->setLocked(true);
    page->setMultiLine(true);
    auto close = m_window->add<forms::CommandButton>("btnClose");
    // Cancel lets the Escape key press the Close button.
    close->setCancel(true);
    // The window's own handlers hold it weakly, so that it can go with the
    // tool.
    const std::weak_ptr<forms::Window> weak = m_window;
    close->onClick.connect([weak] {
        if (auto w = weak.lock())
            w->unload();
    });
    m_window->onResize.connect([weak] {
        if (auto w = weak.lock())
            layout(*w);
    });
}

bool HelpTool::showHelp(std::int32_t topic)
{
    const std::string language = sessionLanguage();
    std::optional<Page> page;
    if (const auto file = pageFile(topic, language))
        if (const auto source = readFile(*file))
            page = render(*source);
    const bool found = page.has_value();
    if (!page)
        page = missingPage(topic, language);

    // A window closed by the user is unloaded but not released, so the same window object is shown
    // again with the new page.
    if (!m_window)
        createWindow();
    const bool chinese = isChineseLanguage(language);
    // A page without a "# " title line takes a plain "Help" caption in the session language.
    m_window->setCaption(page->title.empty() ? (chinese ? "帮助" : "Help") : page->title);
    auto& box = m_window->control<forms::TextBox>("txtPage");
    box.setText(page->text);
    m_window->control<forms::CommandButton>("btnClose").setCaption(chinese ? "关闭(&C)" : "&Close");
    m_window->control<forms::TextBox>("txtPage").setAccessibleName(chinese ? "帮助内容" : "Help text");
    // Fonts are set after all texts are in place, so every control of the window, including the
    // new page, gets the language's face.
    FormFontLoader::setFormFont(Variant(m_window), language);
    m_window->show();
    // The answer tells whether a page file was found and read, not whether the window was shown.
    return found;
}

void HelpTool::describe(automation::Members<HelpTool>& m)
{
    namespace help_tool = budget::service::help_tool;
    m.method(help_tool::kShowHelp, 1, 6,
             [](HelpTool& tool, const Args& a) { return Variant(tool.showHelp(a.int32(0))); });
}

}  // namespace host
