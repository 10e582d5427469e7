#pragma once

// The widget of each kind of control, kept in step with its model.
//
// A view applies every change its model reports (propertyChanged) to its
// widget, with the widget's own signals held back while it does, and turns
// a person's input on the widget into the model's user action. The model is
// the truth: after an action the widget shows what the model holds, so an
// input that the model refused (a cell entry out of range, a choice a handler
// undid) does not stay on the screen.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <exception>
#include <memory>
#include <vector>

#include "forms/Buttons.h"
#include "forms/DropDownList.h"
#include "forms/Label.h"
#include "forms/ListView.h"
#include "forms/TextBox.h"
#include "forms/Toolbar.h"
#include "forms/qt/Convert.h"

class QKeyEvent;
class QMouseEvent;

namespace forms::qt {

class WindowView;

// Counts nested applications of model changes; while one runs, the widget's
// signals are the binding's own doing and are not passed to the model.
class ApplyGuard final {
public:
    explicit ApplyGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~ApplyGuard() { --m_depth; }
    ApplyGuard(const ApplyGuard&) = delete;
    ApplyGuard& operator=(const ApplyGuard&) = delete;

private:
    int& m_depth;
};

// Runs a person's action on the models from a Qt event or signal. An error
// that the models' event handlers let through must not cross Qt's event
// loop: it ends the action there and is reported as a warning.
void reportUncaught(const char* what);
template <class F>
void userAction(F&& action) noexcept
{
    try {
        action();
    } catch (const std::exception& e) {
        reportUncaught(e.what());
    } catch (...) {
        reportUncaught("an exception of unknown type");
    }
}

class ControlView : public QObject {
    Q_OBJECT
public:
    ~ControlView() override;

    Control* model() const { return m_model.lock().get(); }
    std::shared_ptr<Control> lockModel() const { return m_model.lock(); }
    QWidget* widget() const { return m_widget; }
    // The widget that takes the keyboard focus when the model's focus is here.
    virtual QWidget* focusWidget() const { return m_widget; }
    // Where the controls that this one holds are placed (frames only).
    virtual QWidget* childArea() const { return nullptr; }
    // A toolbar without a size of its own docks at the top of the window.
    virtual bool docked() const { return false; }

    // Applies the whole model to the widget (after it was made).
    void refresh();

    // A mouse event on the widget or one of its parts (receiver); true
    // when the view handled it and Qt must not. The default gives the model
    // the focus on a press, as a person's press does.
    virtual bool mouseEvent(QWidget* receiver, QMouseEvent* event);
    // A key for the model window while this control has the model's focus:
    // the model's key path, and for keys that the model leaves to the widget
    // (selecting with Shift, the clipboard) the widget's own handling of
    // event afterwards. event is nothing for a character from an input method.
    virtual void keyEvent(Window& window, const KeyInput& key, QKeyEvent* event);

protected:
    ControlView(WindowView& owner, std::shared_ptr<Control> model, QWidget* widget);

    // Applies one model change; the default covers every control's
    // properties (place, visibility, enabled, font, tooltip).
    virtual void apply(const Change& change);
    // Applies everything that is the view's own (called by refresh()).
    virtual void applyAll() {}
    bool applying() const { return m_applying > 0; }

    WindowView& m_owner;
    int m_applying = 0;

private:
    void onChange(const Change& change);

    std::weak_ptr<Control> m_model;
    QWidget* m_widget;
    ScopedConnection m_connection;
};

// Makes the view of a control (nothing for controls without a widget, an
// image list) as a child of parent.
std::unique_ptr<ControlView> makeControlView(WindowView& owner, const std::shared_ptr<Control>& control,
                                             QWidget* parent);

// ---- the kinds ----

class LabelView final : public ControlView {
    Q_OBJECT
public:
    LabelView(WindowView& owner, std::shared_ptr<Label> model, QWidget* parent);
    bool mouseEvent(QWidget* receiver, QMouseEvent* event) override;

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    Label& label() const { return static_cast<Label&>(*model()); }
    void applyAccessibleName();
    QLabel* m_label;
};

class TextBoxView final : public ControlView {
    Q_OBJECT
public:
    TextBoxView(WindowView& owner, std::shared_ptr<TextBox> model, QWidget* parent);
    bool mouseEvent(QWidget* receiver, QMouseEvent* event) override;
    void keyEvent(Window& window, const KeyInput& key, QKeyEvent* event) override;

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    TextBox& box() const { return static_cast<TextBox&>(*model()); }
    void showSelection();
    void takeSelection();
    QLineEdit* m_edit;
};

// A text box of several lines: the text follows the model; a locked box is
// read-only and scrolls with the mouse and its scroll bar.
class MultiLineTextView final : public ControlView {
    Q_OBJECT
public:
    MultiLineTextView(WindowView& owner, std::shared_ptr<TextBox> model, QWidget* parent);

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    TextBox& box() const { return static_cast<TextBox&>(*model()); }
    QPlainTextEdit* m_edit;
};

// A push button, check box or option button: Qt's own state change on a
// click is left to the model.
class ButtonView final : public ControlView {
    Q_OBJECT
public:
    ButtonView(WindowView& owner, std::shared_ptr<Control> model, QAbstractButton* button);

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    QAbstractButton* m_button;
};

class FrameView final : public ControlView {
    Q_OBJECT
public:
    FrameView(WindowView& owner, std::shared_ptr<Frame> model, QWidget* parent);
    QWidget* childArea() const override { return m_box; }

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    QGroupBox* m_box;
};

class DropDownView final : public ControlView {
    Q_OBJECT
public:
    DropDownView(WindowView& owner, std::shared_ptr<DropDownList> model, QWidget* parent);

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    DropDownList& list() const { return static_cast<DropDownList&>(*model()); }
    void showEntries();
    void showSelection();
    QComboBox* m_combo;
};

class ReportListView final : public ControlView {
    Q_OBJECT
public:
    ReportListView(WindowView& owner, std::shared_ptr<ListView> model, QWidget* parent);
    bool mouseEvent(QWidget* receiver, QMouseEvent* event) override;

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    ListView& list() const { return static_cast<ListView&>(*model()); }
    void showColumns();
    void showLines();
    void showLine(int index);
    void showSelection();
    // The line of a widget item (from 1), 0 for none.
    static int lineOf(const QTreeWidgetItem* item);
    QTreeWidget* m_tree;
    // The widget item of every line, in line order: the outline nests them.
    std::vector<QTreeWidgetItem*> m_lines;
};

class ToolbarView final : public ControlView {
    Q_OBJECT
public:
    ToolbarView(WindowView& owner, std::shared_ptr<Toolbar> model, QWidget* parent);
    bool docked() const override;

protected:
    void apply(const Change& change) override;
    void applyAll() override;

private:
    void showTools();
    QToolBar* m_bar;
};

}  // namespace forms::qt
