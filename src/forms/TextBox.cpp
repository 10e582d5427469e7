/*
 * Keeps a text box's text, caret and selection in characters, and turns code calls and key presses
 * into edits. Every text edit goes through replaceSelection into changeText, which collapses the
 * selection to a caret, notifies Text and Selection and raises Change. Caret moves go through
 * select, which clips and notifies only Selection. keyDownAction handles movement and Delete,
 * characterAction handles Backspace and printable characters, and describe wires the same setters
 * to automation, so scripted and typed changes share one path.
 */
#include "forms/TextBox.h"

#include <algorithm>

#include "forms/Keys.h"
#include "forms/Text.h"
#include "forms/Window.h"

namespace forms {

TextBox::TextBox(std::string name) : Bound(std::move(name)) {}

void TextBox::describe(automation::Members<TextBox>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.property("Text", bind::get<TextBox>(&TextBox::text), bind::set<TextBox>(&TextBox::setText));
    m.property("MultiLine", bind::get<TextBox>(&TextBox::multiLine));
    m.property("Locked", bind::get<TextBox>(&TextBox::locked), bind::set<TextBox>(&TextBox::setLocked));
    m.property("MaxLength", bind::get<TextBox>(&TextBox::maxLength), bind::set<TextBox>(&TextBox::setMaxLength));
    m.property("SelStart", bind::get<TextBox>(&TextBox::selStart), bind::set<TextBox>(&TextBox::setSelStart));
    m.property("SelLength", bind::get<TextBox>(&TextBox::selLength), bind::set<TextBox>(&TextBox::setSelLength));
    m.property(
        "SelText", [](TextBox& t, const Args&) { return Variant(t.selText()); },
        [](TextBox& t, const Args&, const Variant& v) { t.setSelText(v.toString()); });
    m.property(
        "Alignment", [](TextBox& t, const Args&) { return Variant(static_cast<std::int32_t>(t.alignment())); },
        [](TextBox& t, const Args&, const Variant& v) {
            const int a = v.toInt32();
            // A script could pass any integer, so only 0 to 2 reach the enum cast.
            if (a < 0 || a > 2)
                raiseInvalidValue("Alignment", "0, 1 or 2");
            t.setAlignment(static_cast<Alignment>(a));
        });
    m.defaultMember("Text");
}

int TextBox::length() const
{
    return static_cast<int>(text::length(m_text));
}

void TextBox::setText(std::string v)
{
    // Equal text returns early, so no Change is raised and the caret and selection stay.
    if (v == m_text)
        return;
    changeText(std::move(v), 0);
}

void TextBox::changeText(std::string text, int caret)
{
    // The text is stored before notifying, so observers read the new value, and Change comes after
    // both notifications.
    m_text = std::move(text);
    m_selStart = caret;
    m_selLength = 0;
    notify(Property::Text);
    notify(Property::Selection);
    onChange.emit();
}

void TextBox::setLocked(bool v)
{
    if (v == m_locked)
        return;
    m_locked = v;
    notify(Property::Locked);
}

void TextBox::setMaxLength(int v)
{
    // A negative value raises before the comparison; 0 means no limit.
    if (v < 0)
        raiseInvalidValue("MaxLength", "negative");
    if (v == m_maxLength)
        return;
    m_maxLength = v;
    notify(Property::MaxLength);
}

void TextBox::setAlignment(Alignment v)
{
    if (v == m_alignment)
        return;
    m_alignment = v;
    notify(Property::Alignment);
}

std::string TextBox::selText() const
{
    return text::mid(m_text, static_cast<std::size_t>(m_selStart), static_cast<std::size_t>(m_selLength));
}

void TextBox::select(int start, int length)
{
    const int n = this->length();
    // For a 5-character text, select(3, 10) gives start 3 and length 2, and select(-2, 1) gives
    // start 0 and length 1.
    start = std::clamp(start, 0, n);
    length = std::clamp(length, 0, n - start);
    // An unchanged selection notifies nothing.
    if (start == m_selStart && length == m_selLength)
        return;
    m_selStart = start;
    m_selLength = length;
    notify(Property::Selection);
}

void TextBox::setSelStart(int v)
{
    if (v < 0)
        raiseInvalidValue("SelStart", "negative");
    // Setting the start collapses the selection to a caret.
    select(v, 0);
}

void TextBox::setSelLength(int v)
{
    if (v < 0)
        raiseInvalidValue("SelLength", "negative");
    select(m_selStart, v);
}

void TextBox::setSelText(std::string_view v)
{
    replaceSelection(v);
}

void TextBox::replaceSelection(std::string_view with)
{
    // Character indices become byte offsets; offsetOf clips any index past the end.
    const std::size_t from = text::offsetOf(m_text, static_cast<std::size_t>(m_selStart));
    const std::size_t to = text::offsetOf(m_text, static_cast<std::size_t>(m_selStart + m_selLength));
    std::string next = m_text.substr(0, from);
    next += with;
    next += m_text.substr(to);
    // The caret lands after the inserted text: with selStart 2 and "ab" inserted, it is 4.
    const int caret = m_selStart + static_cast<int>(text::length(with));
    // Identical text raises no Change, but the caret still moves and the selection clears.
    if (next == m_text) {
        select(caret, 0);
        return;
    }
    changeText(std::move(next), caret);
}

void TextBox::keyDownAction(int keyCode, int /*shiftState*/)
{
    const int n = length();
    switch (keyCode) {
    case key::Left:
        // With a selection, the caret goes to its start; otherwise one to the left, and select
        // clips -1 to 0.
        select(m_selLength > 0 ? m_selStart : m_selStart - 1, 0);
        break;
    case key::Right:
        select(m_selLength > 0 ? m_selStart + m_selLength : m_selStart + 1, 0);
        break;
    case key::Home:
        select(0, 0);
        break;
    case key::End:
        select(n, 0);
        break;
    case key::Delete:
        if (m_locked)
            break;
        // With no selection, the character after the caret is selected first. At the end of the
        // text nothing is selected, so the text stays the same.
        if (m_selLength == 0 && m_selStart < n)
            m_selLength = 1;
        replaceSelection("");
        break;
    default:
        break;
    }
}

void TextBox::characterAction(int ch)
{
    if (m_locked)
        return;
    // Backspace (8) first widens an empty selection to the character before the caret.
    if (ch == 8) {
        if (m_selLength == 0 && m_selStart > 0) {
            --m_selStart;
            m_selLength = 1;
        }
        replaceSelection("");
        return;
    }
    // Other control characters and 127 are ignored, after Backspace has been handled.
    if (ch < 32 || ch == 127)
        return;
    // Checks the length after the selection is replaced by one character. With a limit of 5 and a
    // length of 5, a selection of 1 allows the character; no selection refuses it.
    if (m_maxLength > 0 && length() - m_selLength + 1 > m_maxLength)
        return;
    replaceSelection(text::encode(static_cast<char32_t>(ch)));
}

void TextBox::enterText(std::string_view utf8)
{
    // The click is meant to give the box focus; if it still has none, the call raises InvalidCall.
    if (!hasFocus())
        click();
    if (!hasFocus())
        raise(err::InvalidCall, "'" + name() + "' cannot take the focus");
    selectAll();
    // An empty text removes the selected text with Delete.
    if (utf8.empty())
        pressKey(key::Delete);
    else
        typeText(utf8);
}

void TextBox::setMultiLine(bool v)
{
    // Stored without notify(), unlike the other setters.
    m_multiLine = v;
}

}  // namespace forms
