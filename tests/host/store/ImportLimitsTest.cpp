// An import of postings meets the limits of the budgets it moves, as a
// posting does: the right post, the same limit rule, each broken limit named
// once, all or nothing under stop, and what an overrun does per budget.
#include "support/StoreFixture.h"

#include "store/DemoLedger.h"
#include "store/Import.h"

#include <fstream>
#include <map>
#include <sstream>

namespace storetest {
namespace {

using store::Cents;
using store::ErrorKind;
using store::Limit;
using store::OnExceed;
using store::Side;

// A break as a line of text, to compare lists of them and show them.
std::string text(const store::LimitBreak& b)
{
    return std::to_string(static_cast<int>(b.scope)) + " " +
           std::string(store::kLimitFieldNames[static_cast<std::size_t>(b.limit)]) + (b.local ? "" : "For") + " p" +
           std::to_string(b.period) + " " + store::formatCents(b.limitValue) + " " + store::formatCents(b.actual);
}

std::vector<std::string> texts(const std::vector<store::LimitBreak>& breaks)
{
    std::vector<std::string> out;
    for (const auto& b : breaks)
        out.push_back(text(b));
    return out;
}

std::vector<std::string> texts(const std::vector<store::BudgetBreak>& breaks)
{
    std::vector<std::string> out;
    for (const auto& b : breaks)
        out.push_back(text(b.limit));
    return out;
}

class ImportLimitsTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = demoLedger();
        m_office = m_ledger->accountByNumber("6602.03")->id;
        m_year = m_ledger->fiscal().currentYear;
    }

    // Imports a postings file of these rows (after its header) as the clerk.
    store::ImportSummary import(const std::string& rows, OnExceed onExceed = OnExceed::AsSet,
                                std::string_view user = store::demo::kClerk)
    {
        const auto path = (m_place->directory() / "postings.csv").string();
        std::ofstream(path, std::ios::binary) << "year,period,account,currency,side,amount,local_amount,items\n"
                                              << rows;
        return store::importLedger(*m_ledger, user, {{}, {}, {}, path}, {}, onExceed);
    }

    // A row of the office account (local currency, no items) this year.
    std::string officeRow(int period, char side, Cents amount)
    {
        const std::string a = store::formatCents(amount);
        return std::to_string(m_year) + "," + std::to_string(period) + ",6602.03,RMB," + side + "," + a + "," + a +
               ",\n";
    }

    // Saves the office account's limits of one period: the limits given, in
    // local currency, every other 0 (no limit).
    void officeLimits(int period, const std::map<Limit, std::string>& limits)
    {
        store::KeyRecord k;
        k.FAccountID = m_office;
        k.FCurrencyID = store::kLocalCurrency;
        store::PeriodRecord r;
        r.FPeriod = period;
        for (const auto& field : store::kPeriodFields) {
            const auto it = limits.find(static_cast<Limit>(field.limit));
            field.of(r) = it == limits.end() ? "0" : it->second;
        }
        k.FBudgetFor = {r};
        m_ledger->saveBudget(store::demo::kManager, k);
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_office = 0;
    int m_year = 0;
};

// One posting imported breaks exactly the limits post finds for it, in the
// same order, of its combination and of the account as a whole, in the
// original and the local currency, from an opening entry to the last
// period; a refused import keeps nothing and one within every limit is
// recorded.
TEST_P(ImportLimitsTest, OnePostingBreaksWhatPostFindsForIt)
{
    const auto item = [&](int classId, const char* number) {
        return store::ItemPair{classId, m_ledger->itemByNumber(classId, number)->id};
    };
    const int usd = m_ledger->accountByNumber("1002.02")->id;
    const int travel = m_ledger->accountByNumber("6602.02")->id;
    const int receivable = m_ledger->accountByNumber("1122")->id;
    const std::vector<store::ItemPair> sales1{item(store::kClassCustomer, "01.001"),
                                              item(store::kClassDepartment, "03.01"),
                                              item(store::kClassEmployee, "001")};
    struct Case {
        const char* name;
        store::Posting posting;
        const char* account;
        const char* currency;
        const char* items;
    };
    const Case cases[] = {
        {"far past the office's limits", {m_year, 9, m_office, 1, Side::Debit, 99999900, 0, {}}, "6602.03", "RMB", ""},
        {"a credit below the smallest single entry",
         {m_year, 3, m_office, 1, Side::Credit, 10000, 0, {}},
         "6602.03",
         "RMB",
         ""},
        {"an opening entry", {m_year, 0, m_office, 1, Side::Debit, 5000000, 0, {}}, "6602.03", "RMB", ""},
        {"dollars, original and local",
         {m_year, 2, usd, store::demo::kUsd, Side::Debit, 12000000, 0, {}},
         "1002.02",
         "USD",
         ""},
        {"a combination and the account as a whole",
         {m_year, 1, travel, 1, Side::Debit, 1500000, 0, sales1},
         "6602.02",
         "RMB",
         "001=01.001;002=03.01;003=001"},
        {"below the smallest entry of both",
         {m_year, 2, travel, 1, Side::Debit, 50000, 0, sales1},
         "6602.02",
         "RMB",
         "001=01.001;002=03.01;003=001"},
        {"a customer in dollars",
         {m_year, 1, receivable, store::demo::kUsd, Side::Credit, 9000000, 0, {item(store::kClassCustomer, "02.001")}},
         "1122",
         "USD",
         "001=02.001"},
    };
    const auto postings = m_ledger->postings().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const store::PostingCheck post = m_ledger->checkPosting(c.posting);
        ASSERT_FALSE(post.breaks.empty()) << "a case that breaks a limit";
        const std::string row = std::to_string(m_year) + "," + std::to_string(c.posting.period) + "," + c.account +
                                "," + c.currency + "," + (c.posting.side == Side::Debit ? "D" : "C") + "," +
                                store::formatCents(c.posting.amount) + "," + store::formatCents(post.localAmount) +
                                "," + c.items + "\n";
        const auto summary = import(row, OnExceed::Stop);
        EXPECT_FALSE(summary.recorded);
        EXPECT_EQ(texts(summary.check.breaks), texts(post.breaks));
        for (const auto& b : summary.check.breaks) {
            EXPECT_EQ(b.accountId, c.posting.accountId);
            EXPECT_EQ(b.currencyId, c.posting.currencyId);
            EXPECT_EQ(b.year, m_year);
            EXPECT_EQ(b.applied, OnExceed::Stop);
            EXPECT_EQ(b.items.size(),
                      b.limit.scope == store::LimitScope::ItemCombination ? c.posting.items.size() : 0u);
        }
        EXPECT_EQ(reopen()->postings().size(), postings) << "nothing of a stopped import is kept";
    }
    // Within every limit: recorded, nothing to say.
    const auto summary = import(officeRow(3, 'C', 30000));
    EXPECT_TRUE(summary.recorded);
    EXPECT_TRUE(summary.check.breaks.empty()) << ::testing::PrintToString(texts(summary.check.breaks));
    EXPECT_EQ(reopen()->postings().size(), postings + 1);
}

// A combination without a budget of the year is held to no limit, by an
// import as by post: not to its account's limits as a whole either, though
// the account's budgeted department sets a single-entry limit there.
TEST_P(ImportLimitsTest, ACombinationWithoutABudgetMeetsNoLimitOfTheAccountAsAWhole)
{
    const int wages = m_ledger->accountByNumber("6602.01")->id;
    const store::ItemPair finance{store::kClassDepartment, m_ledger->itemByNumber(store::kClassDepartment, "02")->id};
    const store::Posting posting{m_year, 2, wages, 1, Side::Debit, 500000000, 0, {finance}};
    ASSERT_TRUE(m_ledger->checkPosting(posting).breaks.empty());
    const auto postings = m_ledger->postings().size();
    const auto summary =
        import(std::to_string(m_year) + ",2,6602.01,RMB,D,5000000.00,5000000.00,002=02\n", OnExceed::Stop);
    EXPECT_TRUE(summary.recorded);
    EXPECT_TRUE(summary.check.breaks.empty()) << ::testing::PrintToString(texts(summary.check.breaks));
    EXPECT_EQ(reopen()->postings().size(), postings + 1);
}

// Many rows that break a limit together name it once, with the figure all
// of them reach; a limit is the import's only where it moved the figure
// towards it and past it: a balance already past its highest is not blamed
// on credits, nor on a debit that a later credit takes back, and the
// period's debits are not blamed on credits.
TEST_P(ImportLimitsTest, EachLimitOnceAndOnlyWhereTheImportMovedItsFigurePast)
{
    const Cents balance9 = m_ledger->figures(m_office, 1).at(4, 9).local;
    ASSERT_GT(balance9, 0);
    for (const int period : {9, 10, 11, 12})
        officeLimits(period, {{Limit::Budget, store::formatCents(balance9 + 50000)},
                              {Limit::BudgetDebit, "1000"},
                              {Limit::SingMaxDebit, "400"}});

    // Five debits of 300.00 in period 10: each within its single-entry
    // limit, together past the period's debits and the balances from it on.
    std::string rows;
    for (int i = 0; i < 5; ++i)
        rows += officeRow(10, 'D', 30000);
    auto summary = import(rows);
    EXPECT_FALSE(summary.recorded);
    const Cents balance10 = m_ledger->figures(m_office, 1).at(4, 10).local + 150000;
    EXPECT_EQ(texts(summary.check.breaks),
              (std::vector<std::string>{
                  "2 FBudget p10 " + store::formatCents(balance9 + 50000) + " " + store::formatCents(balance10),
                  "2 FBudgetDebit p10 1000.00 1500.00",
                  "2 FBudget p11 " + store::formatCents(balance9 + 50000) + " " + store::formatCents(balance10),
                  "2 FBudget p12 " + store::formatCents(balance9 + 50000) + " " + store::formatCents(balance10)}));

    // Past the highest balance before the import: a debit takes it further
    // and is blamed, in the debit's period alone when a credit of the next
    // period takes it back; credits are never blamed for it.
    m_ledger->post(store::demo::kClerk, {m_year, 8, m_office, 1, Side::Debit, 90000, 0, {}}, OnExceed::Ignore);
    summary = import(officeRow(9, 'D', 20000) + officeRow(10, 'C', 20000));
    EXPECT_FALSE(summary.recorded);
    ASSERT_EQ(summary.check.breaks.size(), 1u) << ::testing::PrintToString(texts(summary.check.breaks));
    EXPECT_EQ(summary.check.breaks[0].limit.limit, Limit::Budget);
    EXPECT_EQ(summary.check.breaks[0].limit.period, 9);
    for (const std::string& within :
         {officeRow(9, 'C', 20000), officeRow(10, 'D', 20000) + officeRow(10, 'C', 30000)}) {
        summary = import(within);
        EXPECT_TRUE(summary.recorded) << within;
        EXPECT_TRUE(summary.check.breaks.empty()) << within << ::testing::PrintToString(texts(summary.check.breaks));
    }
}

// What an overrun does is each budget's (account and year) unless the
// import says: one budget that stops refuses the whole import, naming the
// others' breaks as what they do; warn and ignore record. A warning share
// passed is answered, and the right post is asked first.
TEST_P(ImportLimitsTest, WhatAnOverrunDoesIsEachBudgetsOwn)
{
    officeLimits(11, {{Limit::BudgetDebit, "1000"}});
    officeLimits(12, {});  // no budget: the balance stands past the demo's highest
    const int usd = m_ledger->accountByNumber("1002.02")->id;
    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::Warn, 90});
    const std::string office = officeRow(11, 'D', 95000);  // within 1000.00, past 90 %
    const std::string officePast = officeRow(11, 'D', 200000);
    const std::string dollars = std::to_string(m_year) + ",2,1002.02,USD,D,120000.00,852000.00,\n";
    const auto postings = m_ledger->postings().size();

    auto summary = import(officePast + dollars);
    EXPECT_FALSE(summary.recorded) << "the dollar account stops";
    EXPECT_TRUE(summary.check.stops());
    std::map<int, OnExceed> applied;
    for (const auto& b : summary.check.breaks)
        applied[b.accountId] = b.applied;
    EXPECT_EQ(applied, (std::map<int, OnExceed>{{usd, OnExceed::Stop}, {m_office, OnExceed::Warn}}));
    EXPECT_EQ(reopen()->postings().size(), postings);

    for (const OnExceed asked : {OnExceed::Warn, OnExceed::Ignore}) {
        SCOPED_TRACE(store::onExceedWord(asked));
        summary = import(dollars, asked);
        EXPECT_TRUE(summary.recorded);
        ASSERT_FALSE(summary.check.breaks.empty());
        EXPECT_EQ(summary.check.breaks[0].applied, asked);
    }
    EXPECT_EQ(reopen()->postings().size(), postings + 2);

    summary = import(office);
    EXPECT_TRUE(summary.recorded);
    EXPECT_TRUE(summary.check.breaks.empty());
    ASSERT_EQ(summary.check.warnings.size(), 1u);
    EXPECT_EQ(summary.check.warnings[0].warnAt, 90);
    EXPECT_EQ(store::describeWarning(summary.check.warnings[0].limit, 90, true),
              "FBudgetDebit of period 11: the period's debits with the import, 950.00, is past 90 % of the highest "
              "debit of the period 1000.00 (local currency) of the account");
    summary = import(officePast);
    EXPECT_TRUE(summary.recorded) << "the office warns";
    EXPECT_EQ(summary.check.breaks.at(0).applied, OnExceed::Warn);

    // The right post, and a user of the ledger.
    for (const std::string_view who : {store::demo::kManager, std::string_view("nobody")})
        EXPECT_THROW(import(office, OnExceed::Ignore, who), store::StoreError) << who;
    EXPECT_EQ(reopen()->postings().size(), postings + 4);
}

INSTANTIATE_ON_BOTH_STORES(ImportLimitsTest);

}  // namespace
}  // namespace storetest
