#pragma once

// The top-level widget of a model window: its caption, frame, boxes and
// place; the toolbars docked at its top; and the inner area that holds the
// controls' widgets at their places.

#include <QWidget>

#include <memory>
#include <vector>

#include "forms/Window.h"
#include "forms/qt/ControlViews.h"

namespace forms::qt {

class QtToolkit;

class WindowView final : public QWidget {
    Q_OBJECT
public:
    WindowView(QtToolkit& toolkit, const std::shared_ptr<Window>& model);
    ~WindowView() override;

    std::shared_ptr<Window> model() const { return m_model.lock(); }
    bool modelGone() const { return m_model.expired(); }
    QtToolkit& toolkit() const { return m_toolkit; }
    // The area under the docked toolbars where the controls are placed.
    QWidget* client() const { return m_client; }

    ControlView* viewOf(const Control* control) const;
    // The view whose widget is w or holds it.
    ControlView* viewHolding(const QWidget* w) const;

    // Shows the window as the model shows it: style, modality, place, then
    // the widget itself, raised and active, with the focus where the model has it.
    void showAsModel();
    // The window system's frame and caption (none offscreen) and the height
    // of the docked toolbars, in twips.
    Margins decoration() const;
    int dockedHeight() const;
    // Lays out the docked toolbars and the inner area (a toolbar's size changed).
    void layoutDock();

    // A person's key (event) or a character typed through an input method
    // (no event) for the model window.
    void deliver(const KeyInput& key, QKeyEvent* event);
    // A person's mouse event on receiver, one of the window's widgets; true
    // when the binding handled it and Qt must not.
    bool mouseInput(QWidget* receiver, QMouseEvent* event);
    // The keyboard focus to the widget of the model's active control.
    void showFocus();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onChange(const Change& change);
    void addControlViews();
    void applyStyle();
    void applyGeometry();
    void applyState();
    void applyBackground();
    // A size or place that the window system gave the widget, for the model.
    void takeGeometry();

    QtToolkit& m_toolkit;
    std::weak_ptr<Window> m_model;
    QWidget* m_client;
    std::vector<std::unique_ptr<ControlView>> m_controls;
    ScopedConnection m_connection;
    int m_applying = 0;
};

}  // namespace forms::qt
