#pragma once

// The base of windows and controls: name, place and size in twips, visible
// and enabled states, tag, font, and the change notification that observers
// (a toolkit binding) follow. Every window and control is a late-bound object
// as well, because the host's services receive them as objects.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "automation/Object.h"
#include "forms/Signal.h"
#include "forms/Types.h"

namespace forms {

class Element;

// The font of a window or control as a late-bound object: Name (the default
// member), Size, Bold, Italic, Underline, Charset. A change goes to its
// element at once; after the element is gone the object keeps its values.
class Font final : public automation::Dispatch<Font> {
public:
    static constexpr std::string_view className = "Font";
    static void describe(automation::Members<Font>& m);

    Font(Element* owner, FontInfo info) : m_owner(owner), m_info(std::move(info)) {}

    const FontInfo& info() const { return m_info; }
    void setInfo(FontInfo info);

private:
    friend class Element;
    Element* m_owner;
    FontInfo m_info;
};

class Element : public automation::Object {
public:
    ~Element() override;

    const std::string& name() const { return m_name; }

    // Place and size in twips. A control's place is relative to its
    // container (the window's inner area or a frame); a window's is on the
    // screen, and its width and height are its outer size. A negative width
    // or height raises run-time error 380 (invalid property value).
    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setLeft(int v) { move(v, m_top, m_width, m_height); }
    void setTop(int v) { move(m_left, v, m_width, m_height); }
    void setWidth(int v) { move(m_left, m_top, v, m_height); }
    void setHeight(int v) { move(m_left, m_top, m_width, v); }
    void move(int left, int top) { move(left, top, m_width, m_height); }
    void move(int left, int top, int width, int height);

    bool visible() const { return m_visible; }
    virtual void setVisible(bool v);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v);

    const std::string& tag() const { return m_tag; }
    void setTag(std::string v);

    const FontInfo& font() const { return m_font->info(); }
    void setFont(FontInfo info) { m_font->setInfo(std::move(info)); }
    void setFontName(std::string v);
    void setFontSize(double v);
    void setFontBold(bool v);
    void setFontItalic(bool v);
    void setFontUnderline(bool v);
    void setFontCharset(std::int32_t v);
    // The late-bound font object (the same object on every call).
    const std::shared_ptr<Font>& fontObject() const { return m_font; }

    // Raised after a property changed, by code or by a person's action.
    Signal<const Change&> propertyChanged;

protected:
    explicit Element(std::string name);

    void notify(Property p, int index = -1, int col = -1, int row = -1) const;

    // Applies a new place and size after the checks; a window raises Resize
    // here. The default stores them and notifies Geometry.
    virtual void applyGeometry(int left, int top, int width, int height);
    void storeGeometry(int left, int top, int width, int height);
    // Called after the font changed; the default notifies Font.
    virtual void fontChanged();
    // Called after Enabled changed (already stored and notified).
    virtual void enabledChanged() {}

private:
    friend class Font;
    std::string m_name;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_tag;
    std::shared_ptr<Font> m_font;
};

// Late binding for a window or control class T whose base is Base (an
// Element): T::className names it and T::describe(Members<T>&) lists its
// members, as for automation::Dispatch. Names that the table does not know go
// to invokeUnknown (a window answers its controls there).
template <class T, class Base>
class Bound : public Base {
public:
    std::string_view typeName() const override { return T::className; }

    automation::Variant invoke(std::string_view member, automation::CallKind kind, const automation::Args& args,
                               const automation::Variant* putValue) override
    {
        const auto* e = table().find(member);
        if (!e)
            return this->invokeUnknown(member, kind, args, putValue);
        const auto n = static_cast<int>(args.size());
        if (n < e->minArgs || (e->maxArgs >= 0 && n > e->maxArgs))
            automation::raiseArgumentCount(member.empty() ? std::string_view(e->name) : member, args.size());
        T& self = static_cast<T&>(*this);
        if (kind == automation::CallKind::Put) {
            if (!e->put)
                automation::raiseNotSupported(typeName(), e->name);
            e->put(self, args, *putValue);
            return {};
        }
        return e->call(self, args);
    }

    bool hasMember(std::string_view member) const override { return table().find(member) != nullptr; }

    static const automation::Members<T>& table()
    {
        static const automation::Members<T> members = [] {
            automation::Members<T> m;
            T::describe(m);
            return m;
        }();
        return members;
    }

protected:
    using Base::Base;
};

// Helpers that describe late-bound properties from getters and setters.
namespace bind {

inline automation::Variant toVariant(int v)
{
    return automation::Variant(static_cast<std::int32_t>(v));
}
inline automation::Variant toVariant(bool v)
{
    return automation::Variant(v);
}
inline automation::Variant toVariant(double v)
{
    return automation::Variant(v);
}
inline automation::Variant toVariant(const std::string& v)
{
    return automation::Variant(v);
}

template <class V>
V fromVariant(const automation::Variant& v)
{
    if constexpr (std::is_same_v<V, int>)
        return v.toInt32();
    else if constexpr (std::is_same_v<V, bool>)
        return v.toBool();
    else if constexpr (std::is_same_v<V, double>)
        return v.toDouble();
    else
        return v.toString();
}

template <class T, class R, class C>
typename automation::Members<T>::Call get(R (C::*fn)() const)
{
    return [fn](T& t, const automation::Args&) { return toVariant((t.*fn)()); };
}

template <class T, class A, class C>
typename automation::Members<T>::Put set(void (C::*fn)(A))
{
    return [fn](T& t, const automation::Args&, const automation::Variant& v) {
        (t.*fn)(fromVariant<std::remove_cvref_t<A>>(v));
    };
}

// Name, Left, Top, Width, Height, Move, Visible, Enabled, Tag.
template <class T>
void element(automation::Members<T>& m)
{
    m.property("Name", get<T>(&Element::name));
    m.property("Left", get<T>(&Element::left), set<T>(&Element::setLeft));
    m.property("Top", get<T>(&Element::top), set<T>(&Element::setTop));
    m.property("Width", get<T>(&Element::width), set<T>(&Element::setWidth));
    m.property("Height", get<T>(&Element::height), set<T>(&Element::setHeight));
    m.method("Move", 1, 4, [](T& t, const automation::Args& a) {
        t.move(a.int32(0), a.given(1) ? a.int32(1) : t.top(), a.given(2) ? a.int32(2) : t.width(),
               a.given(3) ? a.int32(3) : t.height());
        return automation::Variant();
    });
    m.property("Visible", get<T>(&Element::visible), set<T>(&Element::setVisible));
    m.property("Enabled", get<T>(&Element::enabled), set<T>(&Element::setEnabled));
    m.property("Tag", get<T>(&Element::tag), set<T>(&Element::setTag));
}

// Font (the font object; assigning a font object copies its values),
// FontName, FontSize, FontBold, FontItalic, FontUnderline.
template <class T>
void font(automation::Members<T>& m)
{
    m.property(
        "Font", [](T& t, const automation::Args&) { return automation::Variant(t.fontObject()); },
        [](T& t, const automation::Args&, const automation::Variant& v) {
            const auto other = std::dynamic_pointer_cast<Font>(v.toObject());
            if (!other)
                throw automation::Error(automation::err::TypeMismatch,
                                        automation::standardDescription(automation::err::TypeMismatch) +
                                            ": Font needs a font object");
            t.setFont(other->info());
        });
    m.property(
        "FontName", [](T& t, const automation::Args&) { return automation::Variant(t.font().name); },
        set<T>(&Element::setFontName));
    m.property(
        "FontSize", [](T& t, const automation::Args&) { return automation::Variant(t.font().size); },
        set<T>(&Element::setFontSize));
    m.property(
        "FontBold", [](T& t, const automation::Args&) { return automation::Variant(t.font().bold); },
        set<T>(&Element::setFontBold));
    m.property(
        "FontItalic", [](T& t, const automation::Args&) { return automation::Variant(t.font().italic); },
        set<T>(&Element::setFontItalic));
    m.property(
        "FontUnderline", [](T& t, const automation::Args&) { return automation::Variant(t.font().underline); },
        set<T>(&Element::setFontUnderline));
}

// A colour property read and written as a number (red + 256 green + 65536 blue).
template <class T, class C>
void color(automation::Members<T>& m, std::string_view name, Color (C::*getter)() const, void (C::*setter)(Color))
{
    m.property(
        name, [getter](T& t, const automation::Args&) { return automation::Variant((t.*getter)().toNumber()); },
        [setter](T& t, const automation::Args&, const automation::Variant& v) {
            (t.*setter)(Color::fromNumber(v.toInt32()));
        });
}

}  // namespace bind

// Run-time error numbers that windows and controls raise.
namespace err {
inline constexpr std::int32_t InvalidCall = 5;        // e.g. focus to a control that cannot take it
inline constexpr std::int32_t ElementNotFound = 340;  // control array element does not exist
inline constexpr std::int32_t InvalidPropertyValue = 380;
inline constexpr std::int32_t CannotSizeMinimized = 384;  // a minimised or maximised window cannot be moved or sized
inline constexpr std::int32_t AlreadyShown = 400;         // a shown window cannot be shown modally
inline constexpr std::int32_t IndexOutOfBounds = 35600;
inline constexpr std::int32_t KeyNotUnique = 35602;
}  // namespace err

// Raises a run-time error of the forms layer with its standard text and the
// detail (which property, which value) after it.
[[noreturn]] void raise(std::int32_t number, std::string_view detail = {});
// Raises 380 naming the property.
[[noreturn]] void raiseInvalidValue(std::string_view property, std::string_view why = {});

}  // namespace forms
