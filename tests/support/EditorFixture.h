#pragma once

// A real host for the editor: a copy of the demo ledger in an SQLite file of
// the test's own, every host service, a signed-on session and the headless
// toolkit. Every test owns its data, so tests may save and delete what they
// like and run in any order. A program using it links the editor.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <memory>
#include <string>

#include "automation/ClassRegistry.h"
#include "budget/BudgetSet.h"
#include "budget/FrmBudget.h"
#include "forms/HeadlessToolkit.h"
#include "lang/LangText.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "session/HostObjects.h"
#include "store/Ledger.h"
#include "support/SignOn.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

// This year's stored limits of an account in a currency, without items:
// period -> (original, local) of each of the eight limits.
inline std::map<int, store::StoredBudget> storedBudgets(const std::string& account, int currency)
{
    auto& ledger = *host::ledger();
    const int id = ledger.accountByNumber(account)->id;
    const int year = ledger.fiscal().currentYear;
    std::map<int, store::StoredBudget> out;
    for (const auto& b : ledger.budgets())
        if (b.accountId == id && b.currencyId == currency && b.year == year && b.items.empty())
            out[b.period] = b;
    return out;
}

// The editor behind a window that a modal script receives.
inline budget::FrmBudget& editorOf(forms::Window& w)
{
    return dynamic_cast<budget::FrmBudget&>(w);
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshLedger();
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        // Where the editor keeps the place a user left it at: the test's own.
        ::setenv("BUDGET_SETTINGS", (m_directory / "windows.ini").c_str(), 1);
        host::registerHostServices();
        signOn("CHS");
        automation::clearCurrentError();
        tk.setProblemHandler([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        testsupport::signOff();
        host::setLedger(nullptr);
    }

    // A new copy of the demo ledger in the host context, in place of the one
    // the test had: for a table of cases that each change the data.
    void freshLedger()
    {
        host::setLedger(nullptr);
        const auto file = m_directory / "ledger.sqlite";
        storetest::copyDemoLedger(file);
        host::setLedger(std::shared_ptr<store::Ledger>(store::openLedger(file.string())));
    }

    static void signOn(const std::string& language, const std::string& user = "manager")
    {
        testsupport::signOn(language, user);
    }

    // LoadBudget through the public class, late-bound as the host calls it,
    // with step run while the editor is open.
    void open(const automation::Variant& key, forms::HeadlessToolkit::Step step)
    {
        tk.whenShown("frmBudget", std::move(step));
        automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", key);
    }

    // Takes the right to maintain budgets from a user while an editor is
    // open: the editor opened as one who may change budgets, and its next
    // save is refused.
    static void takeBudgetRight(const std::string& user = "manager")
    {
        auto& ledger = *host::ledger();
        for (const auto& u : ledger.users())
            if (u.name == user)
                ledger.write([&](store::Writer& writer) { writer.revokeRight(u.id, store::kRightMaintainBudgets); });
    }

    testsupport::TempDir m_directory{"editor-test"};
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit useToolkit{tk};
};
