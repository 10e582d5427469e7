// The view of a toolbar.

#include "forms/qt/ControlViews.h"

#include <QAction>

#include "forms/qt/WindowView.h"

namespace forms::qt {

// ---- ToolbarView ----

ToolbarView::ToolbarView(WindowView& owner, std::shared_ptr<Toolbar> model, QWidget* parent)
    : ControlView(owner, std::move(model), new QToolBar(parent))
{
    m_bar = static_cast<QToolBar*>(widget());
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

bool ToolbarView::docked() const
{
    const Control* c = model();
    // Docked means a top-level toolbar (in no frame) with zero width or height;
    // WindowView::layoutDock stacks such views at the window's top across its full width.
    return c && !c->container() && (c->width() == 0 || c->height() == 0);
}

void ToolbarView::applyAll()
{
    showTools();
}

void ToolbarView::apply(const Change& change)
{
    if (change.property == Property::Tools) {
        showTools();
        return;
    }
    ControlView::apply(change);
    // The base view has already placed the widget; raising it keeps the bar above its sibling
    // widgets, such as the client area, at its new place.
    if (change.property == Property::Geometry)
        m_bar->raise();
}

void ToolbarView::showTools()
{
    const Toolbar& bar = static_cast<const Toolbar&>(*model());
    const ApplyGuard guard(m_applying);
    // An action may be the one whose click led here: delete them later.
    const QList<QAction*> old = m_bar->actions();
    for (QAction* a : old) {
        m_bar->removeAction(a);
        a->deleteLater();
    }
    // A separator goes only between bands that are actually shown. Popup and hidden bands are
    // skipped before first changes, so Main, RowBand and PopRow give one separator.
    bool first = true;
    for (const auto& band : bar.bands()) {
        if (band->kind() != BandKind::Normal || !band->visible())
            continue;
        if (!first)
            m_bar->addSeparator();
        first = false;
        for (int i = 0; i < band->toolCount(); ++i) {
            const Tool& tool = band->tool(i);
            if (!tool.visible())
                continue;
            QAction* action = m_bar->addAction(toQString(tool.caption()));
            action->setToolTip(toQString(tool.toolTip().empty() ? tool.caption() : tool.toolTip()));
            action->setEnabled(tool.enabled());
            action->setObjectName(toQString(tool.name()));
            // The band and tool are captured by name, not by reference, because the next rebuild
            // replaces them; a click after the model is gone does nothing.
            connect(action, &QAction::triggered, this, [this, bandName = band->name(), toolName = tool.name()] {
                if (const auto hold = lockModel())
                    userAction([&] { static_cast<Toolbar&>(*hold).clickTool(bandName, toolName); });
            });
        }
    }
    // The new actions can change the bar's height, so the window lays out its docked bars and
    // client area again.
    if (docked())
        m_owner.layoutDock();
}

}  // namespace forms::qt
