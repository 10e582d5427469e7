/*
 * Implements the behaviour that windows and controls share: raising run-time errors with standard
 * texts, the late-bound Font object, the geometry, visibility, enabled, tag and font setters, and
 * the names of Property values. Each setter compares with the stored value and returns early when
 * nothing changes, so propertyChanged observers only see real changes. Font values live in a
 * shared Font object that the element creates. Edits through that object or through the element's
 * font setters end in Font::setInfo, which calls back the element's fontChanged while the element
 * still exists.
 */
#include "forms/Element.h"

#include <utility>

namespace forms {

namespace {
// Forms-layer numbers get their own texts here; any other number falls back to the automation
// layer's standard description.
std::string standardText(std::int32_t number)
{
    switch (number) {
    case err::InvalidCall:
        return "Invalid procedure call or argument";
    case err::ElementNotFound:
        return "Control array element doesn't exist";
    case err::InvalidPropertyValue:
        return "Invalid property value";
    case err::CannotSizeMinimized:
        return "A window can't be moved or sized while minimized or maximized";
    case err::AlreadyShown:
        return "Window already displayed; can't show modally";
    case err::IndexOutOfBounds:
        return "Index out of bounds";
    case err::KeyNotUnique:
        return "Key is not unique in collection";
    default:
        return automation::standardDescription(number);
    }
}
}  // namespace

void raise(std::int32_t number, std::string_view detail)
{
    // raise(380, "Width (negative)") throws "Invalid property value: Width (negative)". An empty
    // detail leaves the standard text bare.
    std::string text = standardText(number);
    if (!detail.empty())
        text += ": " + std::string(detail);
    throw automation::Error(number, std::move(text));
}

void raiseInvalidValue(std::string_view property, std::string_view why)
{
    // raiseInvalidValue("ListIndex 7", "the list has 3 entries") raises 380 with the detail
    // "ListIndex 7 (the list has 3 entries)".
    std::string detail(property);
    if (!why.empty())
        detail += " (" + std::string(why) + ")";
    raise(err::InvalidPropertyValue, detail);
}

void Font::describe(automation::Members<Font>& m)
{
    using automation::Args;
    using automation::Variant;
    // Wraps a field edit as a property setter: copy the current FontInfo, change the one field,
    // and hand it back through setInfo, so each assignment makes at most one change notification.
    auto change = [](auto edit) {
        return [edit](Font& f, const Args&, const Variant& v) {
            FontInfo s = f.info();
            edit(s, v);
            f.setInfo(std::move(s));
        };
    };
    m.property(
        "Name", [](Font& f, const Args&) { return Variant(f.info().name); },
        change([](FontInfo& s, const Variant& v) { s.name = v.toString(); }));
    m.property(
        "Size", [](Font& f, const Args&) { return Variant(f.info().size); }, change([](FontInfo& s, const Variant& v) {
            // The negated test also rejects NaN, because every comparison with NaN is false.
            const double size = v.toDouble();
            if (!(size > 0 && size <= 2048))
                raiseInvalidValue("Size", "a font size is above 0 and at most 2048 points");
            s.size = size;
        }));
    m.property(
        "Bold", [](Font& f, const Args&) { return Variant(f.info().bold); },
        change([](FontInfo& s, const Variant& v) { s.bold = v.toBool(); }));
    m.property(
        "Italic", [](Font& f, const Args&) { return Variant(f.info().italic); },
        change([](FontInfo& s, const Variant& v) { s.italic = v.toBool(); }));
    m.property(
        "Underline", [](Font& f, const Args&) { return Variant(f.info().underline); },
        change([](FontInfo& s, const Variant& v) { s.underline = v.toBool(); }));
    m.property(
        "Charset", [](Font& f, const Args&) { return Variant(f.info().charset); },
        change([](FontInfo& s, const Variant& v) { s.charset = v.toInt32(); }));
    m.defaultMember("Name");
}

void Font::setInfo(FontInfo info)
{
    // An equal FontInfo does not call fontChanged, so reassigning the same values notifies
    // nothing.
    if (info == m_info)
        return;
    m_info = std::move(info);
    // m_owner is null once the element's destructor has run; the object then only keeps its
    // values.
    if (m_owner)
        m_owner->fontChanged();
}

// Each element creates its own Font, with itself as owner and default values.
Element::Element(std::string name) : m_name(std::move(name)), m_font(std::make_shared<Font>(this, FontInfo{})) {}

Element::~Element()
{
    // The Font is held by shared_ptr and can outlive the element through fontObject, so the back
    // pointer is cleared to stop setInfo calling a destroyed element.
    m_font->m_owner = nullptr;
}

void Element::notify(Property p, int index, int col, int row) const
{
    propertyChanged.emit(Change{p, index, col, row});
}

void Element::move(int left, int top, int width, int height)
{
    // Only width and height are checked; left and top may be negative. The checks run before the
    // no-change test, so a negative size raises even when it equals the stored one.
    if (width < 0)
        raiseInvalidValue("Width", "negative");
    if (height < 0)
        raiseInvalidValue("Height", "negative");
    // An unchanged rectangle skips applyGeometry, so there is no Geometry notification and no
    // window Resize.
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    applyGeometry(left, top, width, height);
}

void Element::applyGeometry(int left, int top, int width, int height)
{
    // storeGeometry only writes the four fields, so an override of applyGeometry can store them
    // and notify on its own.
    storeGeometry(left, top, width, height);
    notify(Property::Geometry);
}

void Element::storeGeometry(int left, int top, int width, int height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

void Element::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    notify(Property::Visible);
}

void Element::setEnabled(bool v)
{
    if (v == m_enabled)
        return;
    m_enabled = v;
    notify(Property::Enabled);
    // Runs after the new state is stored and notified, so the override sees the new value.
    enabledChanged();
}

void Element::setTag(std::string v)
{
    if (v == m_tag)
        return;
    m_tag = std::move(v);
    notify(Property::Tag);
}

void Element::fontChanged()
{
    notify(Property::Font);
}

// Each font setter copies the current FontInfo, changes one field and goes through setFont, where
// an unchanged value is a no-op.
void Element::setFontName(std::string v)
{
    FontInfo s = font();
    s.name = std::move(v);
    setFont(std::move(s));
}

void Element::setFontSize(double v)
{
    // Same range as the Font object's Size, but the error names FontSize; NaN is rejected as well.
    if (!(v > 0 && v <= 2048))
        raiseInvalidValue("FontSize", "a font size is above 0 and at most 2048 points");
    FontInfo s = font();
    s.size = v;
    setFont(std::move(s));
}

void Element::setFontBold(bool v)
{
    FontInfo s = font();
    s.bold = v;
    setFont(std::move(s));
}

void Element::setFontItalic(bool v)
{
    FontInfo s = font();
    s.italic = v;
    setFont(std::move(s));
}

void Element::setFontUnderline(bool v)
{
    FontInfo s = font();
    s.underline = v;
    setFont(std::move(s));
}

void Element::setFontCharset(std::int32_t v)
{
    FontInfo s = font();
    s.charset = v;
    setFont(std::move(s));
}

// Gives every enumerator its name; the switch has no default, so only a value outside the
// enumeration reaches "?".
std::string_view propertyName(Property p) noexcept
{
    switch (p) {
    case Property::Caption:
        return "Caption";
    case Property::Geometry:
        return "Geometry";
    case Property::Visible:
        return "Visible";
    case Property::Enabled:
        return "Enabled";
    case Property::Font:
        return "Font";
    case Property::Tag:
        return "Tag";
    case Property::ToolTip:
        return "ToolTip";
    case Property::AccessibleName:
        return "AccessibleName";
    case Property::BackColor:
        return "BackColor";
    case Property::ForeColor:
        return "ForeColor";
    case Property::TabOrder:
        return "TabOrder";
    case Property::AutoSize:
        return "AutoSize";
    case Property::WordWrap:
        return "WordWrap";
    case Property::Alignment:
        return "Alignment";
    case Property::BackStyle:
        return "BackStyle";
    case Property::BorderStyle:
        return "BorderStyle";
    case Property::Text:
        return "Text";
    case Property::Locked:
        return "Locked";
    case Property::Selection:
        return "Selection";
    case Property::MaxLength:
        return "MaxLength";
    case Property::Default:
        return "Default";
    case Property::Cancel:
        return "Cancel";
    case Property::Value:
        return "Value";
    case Property::Items:
        return "Items";
    case Property::ListIndex:
        return "ListIndex";
    case Property::Columns:
        return "Columns";
    case Property::SmallIcons:
        return "SmallIcons";
    case Property::Tools:
        return "Tools";
    case Property::GridSize:
        return "GridSize";
    case Property::ColumnWidth:
        return "ColumnWidth";
    case Property::RowHeight:
        return "RowHeight";
    case Property::CellText:
        return "CellText";
    case Property::CellStyle:
        return "CellStyle";
    case Property::OperationMode:
        return "OperationMode";
    case Property::ActiveCell:
        return "ActiveCell";
    case Property::SelectedRows:
        return "SelectedRows";
    case Property::EditState:
        return "EditState";
    case Property::LeftCol:
        return "LeftCol";
    case Property::Everything:
        return "Everything";
    case Property::Loaded:
        return "Loaded";
    case Property::WindowStyle:
        return "WindowStyle";
    case Property::WindowState:
        return "WindowState";
    case Property::KeyPreview:
        return "KeyPreview";
    case Property::Focus:
        return "Focus";
    case Property::Controls:
        return "Controls";
    case Property::DefaultButtons:
        return "DefaultButtons";
    }
    return "?";
}

}  // namespace forms
