#pragma once

// A toolbar with named tools and bands; a band is a row of tools docked on
// the window, or a pop-up band shown as a menu.

#include <memory>
#include <string>
#include <vector>

#include "forms/Control.h"

namespace forms {

class Toolbar;

// A tool: a name that code asks for, and what the person sees. The toolbar
// keeps one list of its tools; each band holds tools of its own that carry
// the same names and may have their own captions and tooltips.
class Tool final {
public:
    Tool(Toolbar* bar, std::string name, std::string caption, std::string toolTip);
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string v);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v);
    bool visible() const { return m_visible; }
    void setVisible(bool v);

private:
    Toolbar* m_bar;
    std::string m_name;
    std::string m_caption;
    std::string m_toolTip;
    bool m_enabled = true;
    bool m_visible = true;
};

enum class BandKind : std::uint8_t { Normal = 0, Popup = 1 };

class Band final {
public:
    Band(Toolbar* bar, std::string name, std::string caption, BandKind kind);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string v);
    BandKind kind() const { return m_kind; }
    bool visible() const { return m_visible; }
    void setVisible(bool v);

    // Adds a tool to the band, with the caption and tooltip of the toolbar's
    // tool of that name (which must exist).
    Tool& addTool(std::string_view name);
    int toolCount() const { return static_cast<int>(m_tools.size()); }
    // Tools in band order, from 0.
    Tool& tool(int index) const;
    Tool* findTool(std::string_view name) const;

private:
    Toolbar* m_bar;
    std::string m_name;
    std::string m_caption;
    BandKind m_kind;
    bool m_visible = true;
    std::vector<std::unique_ptr<Tool>> m_tools;
};

// Events:
//   clickTool(band, tool) (a person's click on a tool shown in a normal band):
//       ToolClick(the band's tool); nothing for a disabled or hidden tool
//   popupBand() (by code): the toolkit shows the pop-up band as a menu; when
//       the person chooses a tool there, ToolClick(that tool) is raised
//       before popupBand() returns
class Toolbar final : public Bound<Toolbar, Control> {
public:
    static constexpr std::string_view className = "Toolbar";
    static void describe(automation::Members<Toolbar>& m);

    explicit Toolbar(std::string name);
    ~Toolbar() override;

    Tool& addTool(std::string name, std::string caption = {}, std::string toolTip = {});
    Tool* tool(std::string_view name) const;
    const std::vector<std::unique_ptr<Tool>>& tools() const { return m_tools; }

    Band& addBand(std::string name, std::string caption, BandKind kind);
    Band* band(std::string_view name) const;
    const std::vector<std::unique_ptr<Band>>& bands() const { return m_bands; }

    // Shows a pop-up band as a menu at x, y (twips on the screen; -1, -1:
    // at the mouse pointer) and returns when the menu closes. A band that is
    // no pop-up band, or none of that name, raises 5.
    void popupBand(std::string_view name, int x = -1, int y = -1);

    // ---- a person's actions ----
    // A click on the tool of that name in the named band; false when the
    // band shows no such tool, or it is disabled or hidden.
    bool clickTool(std::string_view bandName, std::string_view toolName);
    // A click on the tool in the first normal band that shows it.
    bool clickTool(std::string_view toolName);

    bool takesFocus() const override { return false; }

    Signal<Tool&> onToolClick;

    // For tools and bands: notifies observers of a change of tools or bands.
    void toolsChanged() const { notify(Property::Tools); }

private:
    std::vector<std::unique_ptr<Tool>> m_tools;
    std::vector<std::unique_ptr<Band>> m_bands;
};

}  // namespace forms
