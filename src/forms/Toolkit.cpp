/*
 * Gives the Toolkit interface its built-in behaviour and keeps the process-wide state behind it:
 * the current toolkit, the mouse pointer and a clipboard string. toolkit() falls back to a
 * headless instance, built on first use, whenever no toolkit is set. The default measures of
 * screen, frame margins and text size are fixed estimates in twips that a toolkit may override,
 * and placeWindow uses the screen size and the window's own size to position a window at its first
 * display.
 */
#include "forms/Toolkit.h"

#include <algorithm>
#include <cmath>

#include "forms/HeadlessToolkit.h"
#include "forms/Keys.h"
#include "forms/Text.h"
#include "forms/Window.h"

namespace forms {

namespace {
Toolkit* g_current = nullptr;
MousePointer g_pointer = MousePointer::Default;
std::string g_clipboard;

// A function-local static: it is built by the first call that finds no current toolkit, and it
// lives as long as the process.
Toolkit& builtIn()
{
    static HeadlessToolkit tk;
    return tk;
}

constexpr int kTwipsPerPoint = 20;
constexpr int kCaption = 330;      // caption bar of a window
constexpr int kToolCaption = 255;  // caption bar of a tool window
constexpr int kSizableBorder = 60;
constexpr int kFixedBorder = 45;
}  // namespace

Toolkit::~Toolkit() = default;

void Toolkit::sendKeyDown(Control& target, int keyCode, int shiftState)
{
    target.receiveKeyDown(keyCode, shiftState);
}

void Toolkit::typeTab()
{
    if (Window* w = activeWindow())
        w->pressKey(key::Tab, shift::None);
}

void Toolkit::showDetailedMessage(std::string_view text, std::string_view details, std::string_view title)
{
    std::string all(text);
    // With details, the text and the details are separated by a blank line. With empty details,
    // the text is shown alone.
    if (!details.empty())
        all += "\n\n" + std::string(details);
    showMessage(all, title);
}

FileChoice Toolkit::chooseFile(const FileRequest& /*request*/)
{
    return {};
}

std::string Toolkit::clipboardText() const
{
    return g_clipboard;
}

void Toolkit::setClipboardText(std::string_view text)
{
    g_clipboard = std::string(text);
}

Size Toolkit::screenSize() const
{
    return {15360, 11520};
}  // 1024 x 768 pixels at 96 dots per inch

Margins Toolkit::frameMargins(const Window& window) const
{
    // Margins are left, top, right and bottom, and the caption adds to the top only. A Sizable
    // window gets 60 on three sides and 60 + 330 = 390 on top.
    switch (window.borderStyle()) {
    case WindowBorder::None:
        return {};
    case WindowBorder::Sizable:
        return {kSizableBorder, kSizableBorder + kCaption, kSizableBorder, kSizableBorder};
    case WindowBorder::SizableToolWindow:
        return {kSizableBorder, kSizableBorder + kToolCaption, kSizableBorder, kSizableBorder};
    case WindowBorder::FixedToolWindow:
        return {kFixedBorder, kFixedBorder + kToolCaption, kFixedBorder, kFixedBorder};
    case WindowBorder::FixedSingle:
    case WindowBorder::FixedDialog:
        // These two kinds, and any value not listed, take the fixed border with a full caption
        // after the switch: 45 on three sides and 45 + 330 = 375 on top.
        break;
    }
    return {kFixedBorder, kFixedBorder + kCaption, kFixedBorder, kFixedBorder};
}

Size Toolkit::measureText(const FontInfo& font, std::string_view text, int wrapWidth) const
{
    // An estimate without a font engine: a wide (CJK) character is one em,
    // any other half an em; a line is one em high.
    const int em = static_cast<int>(std::lround(font.size * kTwipsPerPoint));
    int widest = 0;
    int lines = 1;
    int line = 0;
    for (char32_t ch : text::decode(text)) {
        if (ch == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        const int w = text::isWide(ch) ? em : em / 2;
        // line > 0 keeps at least one character on every line. A character wider than wrapWidth
        // therefore sits on its own line, with no empty line before it.
        if (wrapWidth > 0 && line > 0 && line + w > wrapWidth) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        }
        line += w;
    }
    widest = std::max(widest, line);
    return {widest, lines * em};
}

void Toolkit::placeWindow(Window& window, const Window* owner)
{
    const Size screen = screenSize();
    switch (window.startPosition()) {
    case StartPosition::Manual:
        return;
    case StartPosition::CenterOwner:
        if (owner) {
            // The result is negative when the window is larger than its owner, which puts the
            // window left of or above the owner.
            window.move(owner->left() + (owner->width() - window.width()) / 2,
                        owner->top() + (owner->height() - window.height()) / 2);
            return;
        }
        // With no owner, CenterOwner centres the window on the screen, as CenterScreen does.
        [[fallthrough]];
    case StartPosition::CenterScreen:
        // For example, a 4800-wide window on the 15360-twip screen gets left (15360 - 4800) / 2 =
        // 5280.
        window.move((screen.width - window.width()) / 2, (screen.height - window.height()) / 2);
        return;
    case StartPosition::WindowsDefault:
        window.move(1200, 1200);
        return;
    }
}

Toolkit& toolkit()
{
    return g_current ? *g_current : builtIn();
}

Toolkit* setToolkit(Toolkit* tk)
{
    Toolkit* previous = g_current;
    g_current = tk;
    return previous;
}

MousePointer mousePointer()
{
    return g_pointer;
}

void setMousePointer(MousePointer pointer)
{
    // An unchanged pointer makes no toolkit call.
    if (pointer == g_pointer)
        return;
    g_pointer = pointer;
    toolkit().showMousePointer(pointer);
}

}  // namespace forms
