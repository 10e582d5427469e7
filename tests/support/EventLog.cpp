/*
 * Connects a log to the signals of a window and its controls. Each firing is recorded as a text
 * line such as "name.Event args". The connections live in m_connections, which keeps the watching
 * active for as long as the log holds them. watchAll watches a window plus every control it lists,
 * and gridEvents filters recorded lines down to one grid without key events.
 */
#include "support/EventLog.h"

namespace forms::test {

Lines gridEvents(const Lines& all, const std::string& grid)
{
    Lines out;
    // The trailing dot keeps grid "g" from matching lines of "g2".
    const std::string prefix = grid + ".";
    // rfind at position 0 is a starts-with test. Any line containing ".Key" is dropped, which
    // removes KeyDown, KeyPress and KeyUp.
    for (const auto& l : all)
        if (l.find(".Key") == std::string::npos && l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

void EventLog::watch(Window& w)
{
    const std::string n = w.name();
    on(w.onLoad, n + ".Load");
    on(w.onActivate, n + ".Activate");
    on(w.onDeactivate, n + ".Deactivate");
    on(w.onResize, n + ".Resize");
    keys(w.onKeyDown, w.onKeyPress, w.onKeyUp, n);
    // The unload handler is passed a bool& and the log leaves it unchanged, so watching never
    // affects whether the window unloads.
    m_connections.emplace_back(w.onUnload.connect([this, n](bool&) { add(n + ".Unload"); }));
}

void EventLog::watch(Control& c)
{
    // A control in an array is named with its index, such as "name(2)", so array members log
    // apart.
    const std::string n = c.index() >= 0 ? c.name() + "(" + std::to_string(c.index()) + ")" : c.name();
    on(c.onGotFocus, n + ".GotFocus");
    on(c.onLostFocus, n + ".LostFocus");
    keys(c.onKeyDown, c.onKeyPress, c.onKeyUp, n);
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

void EventLog::watchAll(Window& w)
{
    watch(w);
    for (const auto& c : w.controls())
        watch(*c);
}

void EventLog::on(Signal<>& s, std::string line)
{
    m_connections.emplace_back(s.connect([this, line] { add(line); }));
}

// Key handlers receive their values by reference; the log only reads them, recording the key and
// shift state as they stand when it runs.
void EventLog::keys(Signal<int&, int&>& down, Signal<int&>& press, Signal<int&, int&>& up, const std::string& n)
{
    m_connections.emplace_back(down.connect(
        [this, n](int& k, int& s) { add(n + ".KeyDown " + std::to_string(k) + " " + std::to_string(s)); }));
    m_connections.emplace_back(press.connect([this, n](int& ch) { add(n + ".KeyPress " + std::to_string(ch)); }));
    m_connections.emplace_back(
        up.connect([this, n](int& k, int& s) { add(n + ".KeyUp " + std::to_string(k) + " " + std::to_string(s)); }));
}

void EventLog::watchGrid(Grid& g, const std::string& n)
{
    // Cells are written "column row". The right-click x and y use the same form.
    auto cell = [](int c, int r) { return std::to_string(c) + " " + std::to_string(r); };
    m_connections.emplace_back(g.onChange.connect([=, this](int c, int r) { add(n + ".Change " + cell(c, r)); }));
    // Records whether edit mode is entered or left, and adds "changed" when the handler's flag is
    // set.
    m_connections.emplace_back(g.onEditMode.connect([=, this](int c, int r, int mode, bool changed) {
        add(n + ".EditMode " + cell(c, r) + (mode == Grid::EditEnter ? " enter" : " leave") +
            (changed ? " changed" : ""));
    }));
    // The bool& passed to this handler is left unchanged, so logging never affects the cell move.
    m_connections.emplace_back(g.onLeaveCell.connect([=, this](int c, int r, int nc, int nr, bool&) {
        add(n + ".LeaveCell " + cell(c, r) + " -> " + cell(nc, nr));
    }));
    m_connections.emplace_back(g.onClick.connect([=, this](int c, int r) { add(n + ".Click " + cell(c, r)); }));
    m_connections.emplace_back(g.onDblClick.connect([=, this](int c, int r) { add(n + ".DblClick " + cell(c, r)); }));
    m_connections.emplace_back(g.onRightClick.connect([=, this](int kind, int c, int r, int x, int y) {
        add(n + ".RightClick " + std::to_string(kind) + " " + cell(c, r) + " " + cell(x, y));
    }));
}

}  // namespace forms::test
