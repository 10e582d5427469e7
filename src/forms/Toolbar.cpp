/*
 * Runs a toolbar that owns, through unique_ptr, a master list of tools and a list of bands; each
 * band holds its own copies of master tools, made by name. Tools and bands keep a raw pointer back
 * to their bar, and each setter that changes a value calls the bar's toolsChanged. A tool click
 * reaches onToolClick either through clickTool on a normal band or through popupBand, which asks
 * the toolkit for a pop-up menu and raises the click for the chosen tool.
 */
#include "forms/Toolbar.h"

#include <stdexcept>

#include "forms/Toolkit.h"

namespace forms {

// ---- Tool ----

Tool::Tool(Toolbar* bar, std::string name, std::string caption, std::string toolTip)
    : m_bar(bar), m_name(std::move(name)), m_caption(std::move(caption)), m_toolTip(std::move(toolTip))
{
}

// Equal values return early, so toolsChanged runs only on a real change.
void Tool::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    m_bar->toolsChanged();
}

void Tool::setToolTip(std::string v)
{
    if (v == m_toolTip)
        return;
    m_toolTip = std::move(v);
    m_bar->toolsChanged();
}

void Tool::setEnabled(bool v)
{
    if (v == m_enabled)
        return;
    m_enabled = v;
    m_bar->toolsChanged();
}

void Tool::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    m_bar->toolsChanged();
}

// ---- Band ----

Band::Band(Toolbar* bar, std::string name, std::string caption, BandKind kind)
    : m_bar(bar), m_name(std::move(name)), m_caption(std::move(caption)), m_kind(kind)
{
}

void Band::setCaption(std::string v)
{
    if (v == m_caption)
        return;
    m_caption = std::move(v);
    m_bar->toolsChanged();
}

void Band::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    m_bar->toolsChanged();
}

Tool& Band::addTool(std::string_view name)
{
    // The copy takes the master's name, caption and tool tip as they are now; it is a separate
    // Tool, so later changes to the master do not reach it.
    const Tool* master = m_bar->tool(name);
    if (!master)
        throw std::invalid_argument("toolbar '" + m_bar->name() + "' has no tool '" + std::string(name) + "'");
    m_tools.push_back(std::make_unique<Tool>(m_bar, master->name(), master->caption(), master->toolTip()));
    m_bar->toolsChanged();
    return *m_tools.back();
}

Tool& Band::tool(int index) const
{
    // The index here starts at 0.
    if (index < 0 || index >= toolCount())
        raise(err::IndexOutOfBounds, "tool " + std::to_string(index) + " of band '" + m_name + "'");
    return *m_tools[static_cast<std::size_t>(index)];
}

Tool* Band::findTool(std::string_view name) const
{
    // Case-insensitive; the first match wins.
    for (const auto& t : m_tools)
        if (automation::equalsNoCase(t->name(), name))
            return t.get();
    return nullptr;
}

// ---- Toolbar ----

Toolbar::Toolbar(std::string name) : Bound(std::move(name))
{
    // The toolbar is left out of tab order.
    setTabStop(false);
}

Toolbar::~Toolbar() = default;

void Toolbar::describe(automation::Members<Toolbar>& m)
{
    bind::control(m);
    bind::font(m);
}

Tool& Toolbar::addTool(std::string name, std::string caption, std::string toolTip)
{
    // tool() ignores case, so "Save" and "save" clash; this throws invalid_argument rather than
    // calling raise.
    if (tool(name))
        throw std::invalid_argument("toolbar '" + this->name() + "' has a tool '" + name + "' already");
    m_tools.push_back(std::make_unique<Tool>(this, std::move(name), std::move(caption), std::move(toolTip)));
    toolsChanged();
    return *m_tools.back();
}

Tool* Toolbar::tool(std::string_view name) const
{
    for (const auto& t : m_tools)
        if (automation::equalsNoCase(t->name(), name))
            return t.get();
    return nullptr;
}

Band& Toolbar::addBand(std::string name, std::string caption, BandKind kind)
{
    if (band(name))
        throw std::invalid_argument("toolbar '" + this->name() + "' has a band '" + name + "' already");
    m_bands.push_back(std::make_unique<Band>(this, std::move(name), std::move(caption), kind));
    toolsChanged();
    return *m_bands.back();
}

Band* Toolbar::band(std::string_view name) const
{
    for (const auto& b : m_bands)
        if (automation::equalsNoCase(b->name(), name))
            return b.get();
    return nullptr;
}

void Toolbar::popupBand(std::string_view name, int x, int y)
{
    Band* b = band(name);
    // Only a band of kind Popup can pop up.
    if (!b || b->kind() != BandKind::Popup)
        raise(err::InvalidCall, "toolbar '" + this->name() + "' has no pop-up band '" + std::string(name) + "'");
    // Keeps a shared reference, when one exists, so the bar stays alive while the menu and the
    // handlers run.
    const auto hold = weak_from_this().lock();
    const std::string chosen = toolkit().popupMenu(*this, *b, x, y);
    // An empty string means nothing was chosen.
    if (chosen.empty())
        return;
    // A chosen name that is not found, or a tool that is disabled or hidden, raises nothing.
    if (Tool* t = b->findTool(chosen); t && t->enabled() && t->visible())
        onToolClick.emit(*t);
}

bool Toolbar::clickTool(std::string_view bandName, std::string_view toolName)
{
    // clickTool reports failure by returning false, never by raising.
    if (!isShown() || !isUsable())
        return false;
    const Band* b = band(bandName);
    // Only visible bands of kind Normal take clicks.
    if (!b || b->kind() != BandKind::Normal || !b->visible())
        return false;
    Tool* t = b->findTool(toolName);
    if (!t || !t->enabled() || !t->visible())
        return false;
    const auto hold = weak_from_this().lock();
    onToolClick.emit(*t);
    return true;
}

bool Toolbar::clickTool(std::string_view toolName)
{
    // The first normal, visible band holding the tool wins; the call goes through the two-name
    // overload, so the shown, usable and enabled checks still apply.
    for (const auto& b : m_bands)
        if (b->kind() == BandKind::Normal && b->visible() && b->findTool(toolName))
            return clickTool(b->name(), toolName);
    return false;
}

}  // namespace forms
