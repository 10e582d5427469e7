#pragma once

// The set-up of a test that runs the client's windows: a copy of the demo
// ledger and a class registry in the test's own folder, the budget component
// registered there, and the settings of manager signed on in English.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Settings.h"
#include "automation/ClassRegistry.h"
#include "support/StoreFixture.h"

inline void prepareClient(const std::filesystem::path& dir, host::Settings& settings)
{
    storetest::copyDemoLedger(dir / "ledger.sqlite");
    const std::filesystem::path registry = dir / "classes.ini";
    automation::ClassRegistry::instance().setRegistryPath(registry);
    const std::string cmd =
        std::string(REGSVR_PATH) + " --registry '" + registry.string() + "' '" + BUDGET_COMPONENT_PATH + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    settings.db = (dir / "ledger.sqlite").string();
    settings.user = "manager";
    settings.lang = "EN";
}
