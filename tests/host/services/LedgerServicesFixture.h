#pragma once

// The ledger services over a real demo ledger, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "StoreFixture.h"
#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "store/DemoLedger.h"

namespace servicetest {

using automation::Variant;

// The properties string the host publishes for a signed-on user.
inline std::string sessionOf(std::string_view user)
{
    return "Language=CHS;UserName=" + std::string(user) + ";";
}

// The run-time error that work raises; a failure when it raises none.
inline automation::Error errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const automation::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no run-time error was raised";
    return automation::Error(0, "(none)");
}

// Checks an error's number and that its description holds every part.
inline void expectError(const automation::Error& e, std::int32_t number, std::initializer_list<std::string_view> parts)
{
    EXPECT_EQ(e.number(), number) << e.description();
    for (const auto part : parts)
        EXPECT_NE(e.description().find(part), std::string::npos)
            << "description \"" << e.description() << "\" lacks \"" << part << "\"";
}

// A demo ledger open in the host context, with the services registered.
class LedgerServicesTest : public storetest::StoreTest {
protected:
    void SetUp() override
    {
        storetest::StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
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

}  // namespace servicetest
