/*
 * Tests the host objects that the session creates on first use from the class registry and holds
 * until ReleaseHostObjects. RecordingHelp stands in for the help tool and records the six
 * arguments of each ShowHELP call. Plain is a member-less object used for GetGLData. SetUp
 * releases held objects and unregisters the GLData class, so neither a held object nor an earlier
 * test's registration leaks in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "automation/ClassRegistry.h"
#include "forms/Keys.h"
#include "session/HostObjects.h"

namespace {

using automation::Variant;

// Stands in for the help tool, recording what it was asked.
struct HelpCalls {
    int created = 0;
    std::vector<std::vector<Variant>> calls;
};
// Reset in SetUp, because the factory lambda and the recorder share it across tests.
HelpCalls g_help;

class RecordingHelp final : public automation::Dispatch<RecordingHelp> {
public:
    static constexpr std::string_view className = "Test.Help";
    static void describe(automation::Members<RecordingHelp>& m)
    {
        // Takes exactly six arguments and stores a copy of each one, in order.
        m.method("ShowHELP", 6, 6, [](RecordingHelp&, const automation::Args& a) {
            std::vector<Variant> args;
            for (std::size_t i = 0; i < a.size(); ++i)
                args.push_back(a[i]);
            g_help.calls.push_back(args);
            return Variant();
        });
    }
};

class Plain final : public automation::Dispatch<Plain> {
public:
    static constexpr std::string_view className = "Test.GLData";
    static void describe(automation::Members<Plain>&) {}
};

class HostObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_help = {};
        budget::ReleaseHostObjects();
        // Whatever an earlier test of the program registered for it.
        automation::ClassRegistry::instance().unregisterClass("Corvane.GLData");
        automation::ClassRegistry::instance().registerClass("Halvick.ClsCHMHelp", [] {
            ++g_help.created;
            return std::make_shared<RecordingHelp>();
        });
    }
    void TearDown() override
    {
        automation::ClassRegistry::instance().unregisterClass("Halvick.ClsCHMHelp");
        automation::ClassRegistry::instance().unregisterClass("Corvane.GLData");
        budget::ReleaseHostObjects();
    }
};

// Every key but F1, including 0, returns false without creating the help tool. F1 creates the tool
// once and reuses it on later presses.
TEST_F(HostObjects, OnlyF1AsksTheHelpToolAndItIsMadeOnce)
{
    const std::int16_t keys[] = {forms::key::Return, forms::key::Escape, forms::key::F2, forms::key::Divide, 0};
    for (std::int16_t key : keys)
        EXPECT_FALSE(budget::ShowHelpOnKey(key, budget::BudgetHelpTopic, "", 0, "", 0)) << key;
    EXPECT_EQ(g_help.created, 0) << "no other key makes a host object";

    EXPECT_TRUE(budget::ShowHelpOnKey(forms::key::F1, budget::BudgetHelpTopic, "", 0, "", 0));
    EXPECT_TRUE(budget::ShowHelpOnKey(forms::key::F1, budget::BudgetHelpTopic, "a", 1, "b", 2));
    EXPECT_EQ(g_help.created, 1) << "the second F1 uses the same help tool";
    ASSERT_EQ(g_help.calls.size(), 2u);
    // The topic goes first, then a 16-bit zero that the caller does not pass, then the four caller
    // arguments in order.
    const std::vector<Variant> expected{Variant(370026), Variant(std::int16_t{0}), Variant(""), Variant(0), Variant(""),
                                        Variant(0)};
    EXPECT_EQ(g_help.calls[0], expected);
    EXPECT_EQ(g_help.calls[1][2], Variant("a"));
}

// A failed creation holds nothing, so a later registration succeeds. The object is kept until
// ReleaseHostObjects, after which a new one is made.
TEST_F(HostObjects, AFailedCreationIsRetriedAtTheNextUse)
{
    EXPECT_THROW(budget::GetGLData(), automation::Error);
    automation::ClassRegistry::instance().registerClass("Corvane.GLData", [] { return std::make_shared<Plain>(); });
    const Variant first = budget::GetGLData();
    EXPECT_EQ(budget::GetGLData(), first) << "held until the component unloads";
    budget::ReleaseHostObjects();
    EXPECT_NE(budget::GetGLData(), first);
}

TEST_F(HostObjects, AFailingHelpToolRaisesToTheKeyHandler)
{
    // With no help class registered, F1 raises the creation error instead of returning false.
    automation::ClassRegistry::instance().unregisterClass("Halvick.ClsCHMHelp");
    EXPECT_THROW(budget::ShowHelpOnKey(forms::key::F1, budget::BudgetHelpTopic, "", 0, "", 0), automation::Error);
}

}  // namespace
