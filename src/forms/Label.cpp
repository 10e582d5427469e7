/*
 * Implements Label and Frame: their automation descriptions map script properties onto the typed
 * setters, and each setter returns early on an unchanged value, otherwise stores it and notifies
 * the property. For a label, caption, auto size, word wrap and font changes then call fitToText,
 * which asks the toolkit to measure the caption and resizes the label when auto size is on.
 */
#include "forms/Label.h"

#include "forms/Toolkit.h"

namespace forms {

// ---- Label ----

Label::Label(std::string name) : Bound(std::move(name))
{
    setTabStop(false);
}

void Label::describe(automation::Members<Label>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.property("Caption", bind::get<Label>(&Label::caption), bind::set<Label>(&Label::setCaption));
    m.property("AutoSize", bind::get<Label>(&Label::autoSize), bind::set<Label>(&Label::setAutoSize));
    m.property("WordWrap", bind::get<Label>(&Label::wordWrap), bind::set<Label>(&Label::setWordWrap));
    // Scripts may set Alignment only to 0, 1 or 2; other numbers raise an invalid-value error
    // before the cast to the enum.
    m.property(
        "Alignment", [](Label& l, const Args&) { return Variant(static_cast<std::int32_t>(l.alignment())); },
        [](Label& l, const Args&, const Variant& v) {
            const int a = v.toInt32();
            if (a < 0 || a > 2)
                raiseInvalidValue("Alignment", "0, 1 or 2");
            l.setAlignment(static_cast<Alignment>(a));
        });
    m.property(
        "BackStyle", [](Label& l, const Args&) { return Variant(l.transparent() ? 0 : 1); },
        [](Label& l, const Args&, const Variant& v) { l.setTransparent(v.toInt32() == 0); });
    m.property(
        "BorderStyle", [](Label& l, const Args&) { return Variant(static_cast<std::int32_t>(l.borderStyle())); },
        [](Label& l, const Args&, const Variant& v) {
            // Any nonzero BorderStyle becomes FixedSingle, so setting 5 reads back as
            // FixedSingle's number.
            l.setBorderStyle(v.toInt32() == 0 ? BorderStyle::None : BorderStyle::FixedSingle);
        });
    bind::color(m, "BackColor", &Label::backColor, &Label::setBackColor);
    bind::color(m, "ForeColor", &Label::foreColor, &Label::setForeColor);
    // A script that uses the label itself as a value reads or sets its caption.
    m.defaultMember("Caption");
}

void Label::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
    fitToText();
}

void Label::setAutoSize(bool v)
{
    if (v == m_autoSize)
        return;
    m_autoSize = v;
    notify(Property::AutoSize);
    // Turning auto size on resizes the label at once; turning it off keeps its current size.
    fitToText();
}

void Label::setWordWrap(bool v)
{
    if (v == m_wordWrap)
        return;
    m_wordWrap = v;
    notify(Property::WordWrap);
    fitToText();
}

void Label::setAlignment(Alignment v)
{
    if (v == m_alignment)
        return;
    m_alignment = v;
    notify(Property::Alignment);
}

void Label::setTransparent(bool v)
{
    if (v == m_transparent)
        return;
    m_transparent = v;
    notify(Property::BackStyle);
}

void Label::setBorderStyle(BorderStyle v)
{
    if (v == m_border)
        return;
    m_border = v;
    notify(Property::BorderStyle);
}

void Label::setBackColor(Color v)
{
    if (v == m_backColor)
        return;
    m_backColor = v;
    notify(Property::BackColor);
}

void Label::setForeColor(Color v)
{
    if (v == m_foreColor)
        return;
    m_foreColor = v;
    notify(Property::ForeColor);
}

void Label::fontChanged()
{
    Element::fontChanged();
    // After the base handling of a font change, an auto-sized label refits to the new text
    // metrics.
    fitToText();
}

void Label::fitToText()
{
    if (!m_autoSize)
        return;
    // With word wrap the current width is the wrap limit; 0 asks for the size of one unwrapped
    // line. Example: a wrapped label 100 wide keeps width 100 and takes the measured height.
    const Size s = toolkit().measureText(font(), m_caption, m_wordWrap ? width() : 0);
    // Left and top stay fixed in both cases; only the size changes.
    if (m_wordWrap)
        move(left(), top(), width(), s.height);
    else
        move(left(), top(), s.width, s.height);
}

// ---- Frame ----

Frame::Frame(std::string name) : Bound(std::move(name))
{
    setTabStop(false);
}

void Frame::describe(automation::Members<Frame>& m)
{
    using automation::Args;
    using automation::Variant;
    bind::control(m);
    bind::font(m);
    m.property("Caption", bind::get<Frame>(&Frame::caption), bind::set<Frame>(&Frame::setCaption));
    m.property(
        "BorderStyle", [](Frame& f, const Args&) { return Variant(static_cast<std::int32_t>(f.borderStyle())); },
        [](Frame& f, const Args&, const Variant& v) {
            // Same mapping as Label's BorderStyle: 0 is None, any other number FixedSingle.
            f.setBorderStyle(v.toInt32() == 0 ? BorderStyle::None : BorderStyle::FixedSingle);
        });
    m.defaultMember("Caption");
}

void Frame::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    notify(Property::Caption);
}

void Frame::setBorderStyle(BorderStyle v)
{
    if (v == m_border)
        return;
    m_border = v;
    notify(Property::BorderStyle);
}

}  // namespace forms
