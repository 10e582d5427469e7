#pragma once

// What a screen reader finds in a window on real Qt widgets: the widgets it
// would speak of without a name. Header only, for the programs that link
// Qt Widgets.

#include <QAbstractItemView>
#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

namespace testsupport {

// Every widget of window shown with it that shows something or takes input
// and has no accessible name, as "ClassName objectName"; the parts Qt makes
// inside another widget (scroll bars, viewports, headers, cells, a table's
// corner button: a screen reader reaches them through their view) and plain
// containers are left out.
inline std::vector<std::string> unnamedWidgets(QWidget& window)
{
    std::vector<std::string> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a)
            continue;
        switch (a->role()) {
        case QAccessible::ScrollBar:
        case QAccessible::Client:
        case QAccessible::Grouping:
        case QAccessible::Pane:
        case QAccessible::Separator:
        case QAccessible::Cell:
        case QAccessible::ColumnHeader:
        case QAccessible::RowHeader:
        case QAccessible::Window:
            continue;
        default:
            break;
        }
        if (a->text(QAccessible::Name).trimmed().isEmpty())
            out.push_back(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString());
    }
    return out;
}

}  // namespace testsupport
