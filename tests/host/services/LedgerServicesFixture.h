#pragma once

// The ledger services over a real demo ledger, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "support/ErrorExpect.h"
#include "support/SignOn.h"
#include "support/StoreFixture.h"

namespace servicetest {

using automation::Variant;

using testsupport::errorOf;
using testsupport::expectError;

// The properties string the host publishes for a user signed on in Chinese.
inline std::string sessionOf(std::string_view user)
{
    return testsupport::sessionProps("CHS", user);
}

// A demo ledger open in the host context, with the services registered.
class LedgerServicesTest : public storetest::StoreTest {
protected:
    void setUpOnStore() override
    {
        host::registerHostServices();
        m_ledger = demoLedger();
        host::setLedger(m_ledger);
    }

    void TearDown() override
    {
        host::setLedger(nullptr);
        m_ledger.reset();
    }

    store::Ledger& ledger() { return *m_ledger; }

    static Variant create(std::string_view progId) { return Variant(automation::createObject(progId)); }

    int accountId(std::string_view number)
    {
        const auto a = ledger().accountByNumber(number);
        if (!a)
            throw std::runtime_error("the demo has no account " + std::string(number));
        return a->id;
    }

    int itemId(int classId, std::string_view number)
    {
        const auto i = ledger().itemByNumber(classId, number);
        if (!i)
            throw std::runtime_error("the demo has no item " + std::string(number));
        return i->id;
    }

    std::shared_ptr<store::Ledger> m_ledger;
};

// The same with this process signed on, as the manager in Chinese, for the
// services that read the session themselves.
class SignedOnServicesTest : public LedgerServicesTest {
protected:
    void setUpOnStore() override
    {
        LedgerServicesTest::setUpOnStore();
        testsupport::signOn("CHS");
    }
    void TearDown() override
    {
        testsupport::signOff();
        LedgerServicesTest::TearDown();
    }
};

}  // namespace servicetest
