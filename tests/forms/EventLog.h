/*
 * Records the events of windows and controls as lines of text in the order they are raised, and
 * provides the fixture that tests run under. watch connects a handler to each signal of a window
 * or control, and each handler appends one line naming the sender, the event and its arguments.
 * take hands the lines back and empties the log, so a test can compare one stretch of events at a
 * time. The connections are kept in the log alongside the lines. HeadlessFixture installs a
 * headless toolkit for the whole test and turns the toolkit's scripting problems into test
 * failures.
 */
#pragma once

// Records the events of windows and controls as lines of text, so that a
// test compares the order of events with a table:
//   "frmAuto.Load", "txtPer.KeyDown 53 0", "txtPer.KeyPress 53", "txtPer.Change",
//   "vaSp1.EditMode 33 1 enter", "vaSp1.EditMode 33 1 leave changed",
//   "vaSp1.LeaveCell 33 1 -> 35 1", "lv.ItemClick 2", "Bar.ToolClick delrow"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/Forms.h"

namespace forms::test {

using Lines = std::vector<std::string>;

class EventLog {
public:
    // Tests also call add directly to put their own lines between recorded events.
    void add(std::string line) { m_lines.push_back(std::move(line)); }
    // The lines so far; the log starts afresh.
    Lines take() { return std::exchange(m_lines, {}); }
    const Lines& lines() const { return m_lines; }

    void watch(Window& w)
    {
        // The name is copied into every handler, so lines use the name the window had when it was
        // watched.
        const std::string n = w.name();
        on(w.onLoad, n + ".Load");
        on(w.onActivate, n + ".Activate");
        on(w.onDeactivate, n + ".Deactivate");
        on(w.onResize, n + ".Resize");
        keys(w.onKeyDown, w.onKeyPress, w.onKeyUp, n);
        // Unload passes a bool& that the log leaves untouched, so it needs its own handler rather
        // than on.
        m_connections.emplace_back(w.onUnload.connect([this, n](bool&) { add(n + ".Unload"); }));
    }

    void watch(Control& c)
    {
        // A control with an index of 0 or more is written as name(index), for example
        // txt(2).Change. Otherwise the name is written alone.
        const std::string n = c.index() >= 0 ? c.name() + "(" + std::to_string(c.index()) + ")" : c.name();
        on(c.onGotFocus, n + ".GotFocus");
        on(c.onLostFocus, n + ".LostFocus");
        keys(c.onKeyDown, c.onKeyPress, c.onKeyUp, n);
        // These checks do not exclude one another, so a control matching several types gets the
        // handlers of each.
        if (auto* b = dynamic_cast<CommandButton*>(&c))
            on(b->onClick, n + ".Click");
        if (auto* b = dynamic_cast<CheckBox*>(&c))
            on(b->onClick, n + ".Click");
        if (auto* b = dynamic_cast<OptionButton*>(&c))
            on(b->onClick, n + ".Click");
        if (auto* l = dynamic_cast<DropDownList*>(&c))
            on(l->onClick, n + ".Click");
        if (auto* t = dynamic_cast<TextBox*>(&c)) {
            on(t->onChange, n + ".Change");
            on(t->onClick, n + ".Click");
        }
        if (auto* l = dynamic_cast<Label*>(&c))
            on(l->onClick, n + ".Click");
        if (auto* v = dynamic_cast<ListView*>(&c))
            m_connections.emplace_back(
                v->onItemClick.connect([this, n](int i) { add(n + ".ItemClick " + std::to_string(i)); }));
        if (auto* t = dynamic_cast<Toolbar*>(&c))
            m_connections.emplace_back(
                t->onToolClick.connect([this, n](Tool& tool) { add(n + ".ToolClick " + tool.name()); }));
        if (auto* g = dynamic_cast<Grid*>(&c))
            watchGrid(*g, n);
    }

    // Every control of the window too.
    void watchAll(Window& w)
    {
        // The window's handlers are connected before those of its controls.
        watch(w);
        for (const auto& c : w.controls())
            watch(*c);
    }

private:
    void on(Signal<>& s, std::string line)
    {
        // Each connection is stored in m_connections, so it is held for as long as the log.
        m_connections.emplace_back(s.connect([this, line] { add(line); }));
    }

    void keys(Signal<int&, int&>& down, Signal<int&>& press, Signal<int&, int&>& up, const std::string& n)
    {
        // The key and shift arrive by reference, and the line records their values at the moment
        // this handler runs.
        m_connections.emplace_back(down.connect([this, n](int& k, int& s) {
            add(n + ".KeyDown " + std::to_string(k) + " " + std::to_string(s));
        }));
        m_connections.emplace_back(
            press.connect([this, n](int& ch) { add(n + ".KeyPress " + std::to_string(ch)); }));
        m_connections.emplace_back(up.connect([this, n](int& k, int& s) {
            add(n + ".KeyUp " + std::to_string(k) + " " + std::to_string(s));
        }));
    }

    void watchGrid(Grid& g, const std::string& n)
    {
        // A cell is written as column and then row, for example "33 1".
        auto cell = [](int c, int r) { return std::to_string(c) + " " + std::to_string(r); };
        m_connections.emplace_back(g.onChange.connect([=, this](int c, int r) { add(n + ".Change " + cell(c, r)); }));
        m_connections.emplace_back(g.onEditMode.connect([=, this](int c, int r, int mode, bool changed) {
            // Any mode other than EditEnter is written as leave, and changed is appended only when
            // true.
            add(n + ".EditMode " + cell(c, r) + (mode == Grid::EditEnter ? " enter" : " leave") +
                (changed ? " changed" : ""));
        }));
        m_connections.emplace_back(g.onLeaveCell.connect([=, this](int c, int r, int nc, int nr, bool&) {
            // The bool& of LeaveCell is not recorded. The line shows the old cell, then the new
            // one.
            add(n + ".LeaveCell " + cell(c, r) + " -> " + cell(nc, nr));
        }));
        m_connections.emplace_back(g.onClick.connect([=, this](int c, int r) { add(n + ".Click " + cell(c, r)); }));
        m_connections.emplace_back(
            g.onDblClick.connect([=, this](int c, int r) { add(n + ".DblClick " + cell(c, r)); }));
        m_connections.emplace_back(g.onRightClick.connect([=, this](int kind, int c, int r, int x, int y) {
            // The x and y position is written with the same helper, as two numbers after the cell.
            add(n + ".RightClick " + std::to_string(kind) + " " + cell(c, r) + " " + cell(x, y));
        }));
    }

    Lines m_lines;
    std::vector<ScopedConnection> m_connections;
};

// Installs a headless toolkit for a test and fails the test on every
// scripting problem (a modal window or question without a script, a window
// left open, a step never used).
class HeadlessFixture : public ::testing::Test {
protected:
    // m_use is built from tk, which is declared before it and so is constructed first. The toolkit
    // stays in use for the fixture's whole life.
    HeadlessFixture() : m_use(tk)
    {
        // Each problem the toolkit reports fails the running test at once, prefixed with
        // "script:".
        tk.setProblemHandler([](const std::string& p) { ADD_FAILURE() << "script: " << p; });
    }
    void TearDown() override
    {
        // At teardown, every recorded problem whose text contains "never" fails the test.
        for (const auto& p : tk.problems())
            if (p.find("never") != std::string::npos)
                ADD_FAILURE() << "script: " << p;
    }

    HeadlessToolkit tk;

private:
    ScopedToolkit m_use;
};

}  // namespace forms::test
