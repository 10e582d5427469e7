#pragma once

// A real host for the editor: the demo ledger in a temporary SQLite file,
// every host service, a signed-on session and the headless toolkit.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "automation/ClassRegistry.h"
#include "budget/BudgetSet.h"
#include "budget/FrmBudget.h"
#include "forms/HeadlessToolkit.h"
#include "lang/LangText.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "services/SharedProperties.h"
#include "session/HostObjects.h"
#include "store/DemoLedger.h"
#include "store/Ledger.h"

// The editor behind a window that a modal script receives.
inline budget::FrmBudget& editorOf(forms::Window& w)
{
    return dynamic_cast<budget::FrmBudget&>(w);
}

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_file = std::filesystem::temp_directory_path() / ("budget-editor-" + std::to_string(::getpid()) + ".sqlite");
        std::filesystem::remove(s_file);
        auto ledger = store::openLedger(s_file.string(), store::OpenMode::Create);
        store::buildDemoLedger(*ledger);
        host::setLedger(std::shared_ptr<store::Ledger>(std::move(ledger)));
    }
    static void TearDownTestSuite()
    {
        host::setLedger(nullptr);
        std::filesystem::remove(s_file);
    }

    void SetUp() override
    {
        ::setenv("BUDGET_RESOURCES", BUDGET_SOURCE_RESOURCES, 1);
        host::registerHostServices();
        signOn("CHS");
        automation::clearCurrentError();
        tk.setProblemHandler([](const std::string& problem) { ADD_FAILURE() << problem; });
    }
    void TearDown() override
    {
        budget::ReleaseLangObjects();
        budget::ReleaseHostObjects();
        host::SharedProperties::instance().removeProcess(::getpid());
    }

    static void signOn(const std::string& language, const std::string& user = "manager")
    {
        host::SharedProperties::instance().set(::getpid(), "PropsString",
                                               "UserName=" + user + ";Language=" + language);
    }

    // LoadBudget through the public class, late-bound as the host calls it,
    // with step run while the editor is open.
    void open(const automation::Variant& key, forms::HeadlessToolkit::Step step)
    {
        tk.whenShown("frmBudget", std::move(step));
        automation::call(automation::Variant(std::make_shared<budget::BudgetSet>()), "LoadBudget", key);
    }

    forms::HeadlessToolkit tk;
    forms::ScopedToolkit useToolkit{tk};
    static inline std::filesystem::path s_file;
};
