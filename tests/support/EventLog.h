#pragma once

// Records the events of windows and controls as lines of text, so that a
// test compares the order of events with a table:
//   "frmAuto.Load", "txtPer.KeyDown 53 0", "txtPer.KeyPress 53", "txtPer.Change",
//   "vaSp1.EditMode 33 1 enter", "vaSp1.EditMode 33 1 leave changed",
//   "vaSp1.LeaveCell 33 1 -> 35 1", "lv.ItemClick 2", "Bar.ToolClick delrow"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/Forms.h"

namespace forms::test {

using Lines = std::vector<std::string>;

// Only the events of the grid named grid, without the key events around them.
Lines gridEvents(const Lines& all, const std::string& grid = "vaSp1");

class EventLog {
public:
    void add(std::string line) { m_lines.push_back(std::move(line)); }
    // The lines so far; the log starts afresh.
    Lines take() { return std::exchange(m_lines, {}); }
    const Lines& lines() const { return m_lines; }

    // Logs the window's own events.
    void watch(Window& w);
    // Logs a control's events, by the kind of control.
    void watch(Control& c);
    // The window and every control of it.
    void watchAll(Window& w);

private:
    void on(Signal<>& s, std::string line);
    void keys(Signal<int&, int&>& down, Signal<int&>& press, Signal<int&, int&>& up, const std::string& n);
    void watchGrid(Grid& g, const std::string& n);

    Lines m_lines;
    std::vector<ScopedConnection> m_connections;
};

// Installs a headless toolkit for a test and fails the test on every
// scripting problem (a modal window or question without a script, a window
// left open, a step never used).
class HeadlessFixture : public ::testing::Test {
protected:
    HeadlessFixture() : m_use(tk)
    {
        tk.setProblemHandler([](const std::string& p) { ADD_FAILURE() << "script: " << p; });
    }
    void TearDown() override
    {
        for (const auto& p : tk.problems())
            if (p.find("never") != std::string::npos)
                ADD_FAILURE() << "script: " << p;
    }

    HeadlessToolkit tk;

private:
    ScopedToolkit m_use;
};

}  // namespace forms::test
