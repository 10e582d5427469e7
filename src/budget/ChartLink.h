#pragma once

// The budget-against-actual chart from the editor: the tool ChartTool or the
// key ChartKey (F11) asks the host's chart service (service::kBudgetChart) to
// show the account, currency and item row on screen; while its window is
// open it follows every switch of currency or row. A host without the
// service gets a note in the status line and the editor works on. The link
// reaches the editor through ChartEditor, which the editor implements.

#include <memory>
#include <string>
#include <string_view>

#include "automation/Variant.h"

namespace foundation {
class KeyDict;
}

namespace forms {
class Band;
class Toolbar;
}  // namespace forms

namespace budget {

// What the chart uses of the editor.
class ChartEditor {
public:
    // The key record of the figures shown; nothing for a new row.
    virtual std::shared_ptr<foundation::KeyDict> BalanceKey() const = 0;
    // Puts a sentence into the status line.
    virtual void showStatus(const std::string& text) = 0;

protected:
    ~ChartEditor() = default;
};

class ChartLink {
public:
    // The tool of the editor's toolbar band ViewBand and its key.
    static constexpr std::string_view ChartTool = "chart";
    static constexpr int ChartKey = 122;  // F11

    explicit ChartLink(ChartEditor& editor) : m_editor(editor) {}

    // Adds the tool to the toolbar, and to the band that shows it.
    static void addTools(forms::Toolbar& bar);
    static void addToBand(forms::Band& band);
    // Puts the tool's texts in the session language.
    static void translateTools(forms::Band& band);
    // Runs the tool of that name, or of that key (which it takes: keyCode
    // becomes 0); false for another tool's.
    bool toolClicked(std::string_view name);
    bool keyPressed(int& keyCode, int shift);

    // Shows the chart of the account, currency and item row shown.
    void ShowChart();
    // Lets an open chart follow what the editor shows now.
    void FollowChart();

private:
    ChartEditor& m_editor;
    // The host's chart service, made at the first ShowChart.
    automation::Variant m_service;
};

}  // namespace budget
