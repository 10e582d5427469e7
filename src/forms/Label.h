#pragma once

// Label and frame: controls that show text and take no focus.

#include <optional>
#include <string>
#include <vector>

#include "forms/Control.h"

namespace forms {

// A text on the window. With auto size on it sizes itself to its caption
// whenever the caption, the font or the setting changes (by the toolkit's
// measure of the text): without word wrap to one line, with word wrap the
// width stays and the height takes the wrapped lines. Its access key ('&' in
// the caption) sends the focus to the next control in TAB order.
//
// Events: click() raises Click.
class Label final : public Bound<Label, Control> {
public:
    static constexpr std::string_view className = "Label";
    static void describe(automation::Members<Label>& m);

    explicit Label(std::string name);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool v);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment v);
    // Transparent: the window shows through around the text (BackStyle 0).
    bool transparent() const { return m_transparent; }
    void setTransparent(bool v);
    BorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(BorderStyle v);
    Color backColor() const { return m_backColor; }
    void setBackColor(Color v);
    Color foreColor() const { return m_foreColor; }
    void setForeColor(Color v);

    bool takesFocus() const override { return false; }

    Signal<> onClick;

protected:
    void clickAction() override { onClick.emit(); }
    std::string_view accessCaption() const override { return m_caption; }
    void fontChanged() override;

private:
    void fitToText();

    std::string m_caption;
    bool m_autoSize = false;
    bool m_wordWrap = false;
    Alignment m_alignment = Alignment::Left;
    bool m_transparent = false;
    BorderStyle m_border = BorderStyle::None;
    Color m_backColor = colors::ButtonFace;
    Color m_foreColor = colors::Black;
};

// A frame: a box with an optional caption that holds controls (their places
// are relative to it). Hiding or disabling it hides or disables what it
// holds; option buttons in it form one group.
class Frame final : public Bound<Frame, Control> {
public:
    static constexpr std::string_view className = "Frame";
    static void describe(automation::Members<Frame>& m);

    explicit Frame(std::string name);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    BorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(BorderStyle v);
    // The controls it holds, in the order they were added.
    const std::vector<Control*>& children() const { return m_children; }

    bool takesFocus() const override { return false; }

protected:
    std::string_view accessCaption() const override { return m_caption; }

private:
    friend class Window;
    std::string m_caption;
    BorderStyle m_border = BorderStyle::FixedSingle;
    std::vector<Control*> m_children;
};

}  // namespace forms
