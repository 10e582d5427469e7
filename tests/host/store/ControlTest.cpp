// Budget control: the states of an account's budget for a year (draft,
// submitted, approved) and who moves them, the refusal of every change to a
// budget that is not a draft, what an overrun does per budget and the
// warning share, and a ledger of an earlier version.
#include "support/StoreExpect.h"
#include "support/StoreFixture.h"

#include "store/BudgetCopy.h"
#include "store/DemoLedger.h"

#include <optional>

namespace storetest {
namespace {

using store::ApprovalAction;
using store::BudgetState;
using store::Cents;
using store::ErrorKind;
using store::OnExceed;

// ---- the state machine, headless --------------------------------------------

// Every action from every state, for a user with no right, with budgets,
// with approve, and with both: the state it leads to, or "-" for a refusal
// of the state and "R" for a missing right.
TEST(BudgetStateMachine, EveryActionFromEveryStateWithEachRight)
{
    struct Case {
        ApprovalAction action;
        BudgetState from;
        const char* none;
        const char* budgets;
        const char* approve;
        const char* both;
    };
    constexpr auto D = BudgetState::Draft, S = BudgetState::Submitted, A = BudgetState::Approved;
    const Case cases[] = {
        {ApprovalAction::Submit, D, "R", "submitted", "submitted", "submitted"},
        {ApprovalAction::Submit, S, "R", "-", "-", "-"},
        {ApprovalAction::Submit, A, "R", "-", "-", "-"},
        {ApprovalAction::Withdraw, D, "R", "-", "R", "-"},
        {ApprovalAction::Withdraw, S, "R", "draft", "R", "draft"},
        {ApprovalAction::Withdraw, A, "R", "-", "R", "-"},
        {ApprovalAction::SendBack, D, "R", "R", "-", "-"},
        {ApprovalAction::SendBack, S, "R", "R", "draft", "draft"},
        {ApprovalAction::SendBack, A, "R", "R", "-", "-"},
        {ApprovalAction::Approve, D, "R", "R", "-", "-"},
        {ApprovalAction::Approve, S, "R", "R", "approved", "approved"},
        {ApprovalAction::Approve, A, "R", "R", "-", "-"},
        {ApprovalAction::Reopen, D, "R", "R", "-", "-"},
        {ApprovalAction::Reopen, S, "R", "R", "-", "-"},
        {ApprovalAction::Reopen, A, "R", "R", "draft", "draft"},
    };
    for (const Case& c : cases) {
        const std::pair<store::ApprovalRights, const char*> byRights[] = {{{false, false}, c.none},
                                                                          {{true, false}, c.budgets},
                                                                          {{false, true}, c.approve},
                                                                          {{true, true}, c.both}};
        for (const auto& [rights, expected] : byRights) {
            SCOPED_TRACE(std::string(store::actionWord(c.action)) + " from " + std::string(store::stateWord(c.from)) +
                         " budgets=" + std::to_string(rights.maintain) + " approve=" + std::to_string(rights.approve));
            const store::Transition t = store::nextState(c.from, c.action, rights);
            const std::string got = t.to ? std::string(store::stateWord(*t.to)) : t.lacksRight ? "R" : "-";
            EXPECT_EQ(got, expected) << t.refusal;
            EXPECT_EQ(t.refusal.empty(), t.to.has_value()) << "a refusal says why, a move says nothing";
            if (!t.to && !t.lacksRight) {
                EXPECT_NE(t.refusal.find("this budget is " + std::string(store::stateWord(c.from))), std::string::npos)
                    << t.refusal;
            }
        }
    }
}

// Four eyes: the user who submitted a budget approves it only where the
// ledger allows it; any other approver may, and the rule asks nothing of the
// other actions.
TEST(BudgetStateMachine, TheSubmitterApprovesOnlyWhereTheLedgerAllowsIt)
{
    const store::ApprovalRights both{true, true};
    struct Case {
        ApprovalAction action;
        BudgetState from;
        const char* user;
        bool selfApproval;
        const char* expected;
    };
    const Case cases[] = {
        {ApprovalAction::Approve, BudgetState::Submitted, "anna", false, "-"},
        {ApprovalAction::Approve, BudgetState::Submitted, "anna", true, "approved"},
        {ApprovalAction::Approve, BudgetState::Submitted, "bo", false, "approved"},
        {ApprovalAction::SendBack, BudgetState::Submitted, "anna", false, "draft"},
        {ApprovalAction::Withdraw, BudgetState::Submitted, "anna", false, "draft"},
        {ApprovalAction::Reopen, BudgetState::Approved, "anna", false, "draft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(store::actionWord(c.action)) + " by " + c.user +
                     (c.selfApproval ? ", self-approval allowed" : ""));
        const store::Transition t = store::nextState(c.from, c.action, both, {c.user, "anna", c.selfApproval});
        EXPECT_EQ(t.to ? std::string(store::stateWord(*t.to)) : "-", c.expected);
        EXPECT_FALSE(t.lacksRight);
        if (!t.to) {
            EXPECT_EQ(t.refusal, "submitted by anna; another user who holds approve must approve it");
        }
    }
}

TEST(BudgetStateMachine, WordsReadBack)
{
    for (const auto s : {BudgetState::Draft, BudgetState::Submitted, BudgetState::Approved})
        EXPECT_EQ(store::stateOfWord(store::stateWord(s)), s);
    for (const auto a : {ApprovalAction::Submit, ApprovalAction::Withdraw, ApprovalAction::SendBack,
                         ApprovalAction::Approve, ApprovalAction::Reopen})
        EXPECT_EQ(store::actionOfWord(store::actionWord(a)), a);
    for (const auto o : {OnExceed::Stop, OnExceed::Warn, OnExceed::Ignore})
        EXPECT_EQ(store::onExceedOfWord(store::onExceedWord(o)), o);
    EXPECT_EQ(store::onExceedOfWord("as set"), std::nullopt) << "no setting of a budget";
    EXPECT_EQ(store::actionOfWord("Approve"), std::nullopt);
}

// ---- on both stores -----------------------------------------------------------

class ControlTest : public StoreTest {
protected:
    void setUpOnStore() override
    {
        m_ledger = demoLedger();
        m_ledger->write([](store::Writer& w) { w.grantRight(w.addUser("wang"), store::kRightApproveBudgets); });
        m_office = m_ledger->accountByNumber("6602.03")->id;
        m_wages = m_ledger->accountByNumber("6602.01")->id;
        m_year = m_ledger->fiscal().currentYear;
    }

    // A save of one period of the office account: the highest debit of the
    // period at debit, every other limit 0.
    store::KeyRecord officeRecord(int period, const std::string& debit)
    {
        return debitLimitRecord(m_office, period, debit);
    }
    std::vector<store::StateOutcome> move(std::string_view user, ApprovalAction action, std::vector<int> ids = {},
                                          bool skip = false)
    {
        if (ids.empty())
            ids = {m_office};
        return m_ledger->changeBudgetState(user, ids, 0, action, skip);
    }
    store::Posting officeDebit(int period, Cents amount)
    {
        return {m_year, period, m_office, store::kLocalCurrency, store::Side::Debit, amount, 0, {}};
    }

    std::unique_ptr<store::Ledger> m_ledger;
    int m_office = 0;
    int m_wages = 0;
    int m_year = 0;
};

// The manager (budgets) submits, the approver (approve) approves and reopens;
// each move is a row of the history with who, when and from where, and the
// budget's control names the last mover. A refused move writes nothing.
TEST_P(ControlTest, MovesAreKeptWithTheirHistory)
{
    const store::BudgetControl fresh = m_ledger->budgetControl(m_office, 0);
    EXPECT_EQ(fresh.state, BudgetState::Draft);
    EXPECT_EQ(fresh.year, m_year);
    EXPECT_EQ(fresh.onExceed, OnExceed::Stop);
    EXPECT_EQ(fresh.warnAt, 0);

    EXPECT_TRUE(holds(refusal([&] { move(store::demo::kClerk, ApprovalAction::Submit); }, ErrorKind::AccessDenied),
                      "takes the right budgets or approve"));
    EXPECT_TRUE(
        holds(refusal([&] { move("nobody", ApprovalAction::Submit); }, ErrorKind::AccessDenied), "is not a user"));
    EXPECT_TRUE(holds(refusal([&] { move("wang", ApprovalAction::Approve); }, ErrorKind::Invalid),
                      "account 6602.03 " + std::to_string(m_year) + ": only a submitted budget can be approved"));
    EXPECT_TRUE(m_ledger->stateHistory(m_office, 0).empty()) << "nothing written by a refusal";

    m_ledger->setClient("the manager's client");
    const auto submitted = move(store::demo::kManager, ApprovalAction::Submit);
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_TRUE(submitted[0].changed);
    EXPECT_EQ(submitted[0].to, BudgetState::Submitted);
    EXPECT_TRUE(holds(refusal([&] { move(store::demo::kManager, ApprovalAction::Approve); }, ErrorKind::AccessDenied),
                      "approving a budget takes the right approve"));
    m_ledger->setClient("the approver's client");
    move("wang", ApprovalAction::Approve);

    auto other = reopen();
    const store::BudgetControl approved = other->budgetControl(m_office, m_year);
    EXPECT_EQ(approved.state, BudgetState::Approved);
    EXPECT_EQ(approved.changedBy, "wang");
    EXPECT_EQ(approved.changedAt.size(), 24u) << approved.changedAt;
    ASSERT_EQ(other->budgetControls(0).size(), 1u);
    EXPECT_EQ(other->budgetControls(0)[0].accountId, m_office);
    EXPECT_TRUE(other->budgetControls(m_year - 1).empty()) << "last year's budget is still a draft";
    EXPECT_EQ(other->budgetControl(m_office, m_year - 1).state, BudgetState::Draft);

    move("wang", ApprovalAction::Reopen);
    const auto history = other->stateHistory(m_office, m_year);
    ASSERT_EQ(history.size(), 3u);
    const std::tuple<ApprovalAction, BudgetState, BudgetState, std::string, std::string> expected[] = {
        {ApprovalAction::Submit, BudgetState::Draft, BudgetState::Submitted, "manager", "the manager's client"},
        {ApprovalAction::Approve, BudgetState::Submitted, BudgetState::Approved, "wang", "the approver's client"},
        {ApprovalAction::Reopen, BudgetState::Approved, BudgetState::Draft, "wang", "the approver's client"},
    };
    for (std::size_t n = 0; n < history.size(); ++n) {
        const auto& [action, from, to, by, client] = expected[n];
        EXPECT_EQ(history[n].action, action) << n;
        EXPECT_EQ(history[n].from, from) << n;
        EXPECT_EQ(history[n].to, to) << n;
        EXPECT_EQ(history[n].changedBy, by) << n;
        EXPECT_EQ(history[n].client, client) << n;
        EXPECT_EQ(history[n].year, m_year) << n;
    }
    EXPECT_LE(history[0].changedAt, history[2].changedAt);
    EXPECT_EQ(other->budgetControl(m_office, 0).state, BudgetState::Draft);
    // A reopened draft still names who moved it and when, in the list of
    // the year's budgets as alone.
    const auto listed = other->budgetControls(0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, BudgetState::Draft);
    EXPECT_EQ(listed[0].changedBy, "wang");
    EXPECT_EQ(listed[0].changedAt, history[2].changedAt);
}

// Four eyes on both stores: a user who holds budgets and approve cannot
// approve the budget they submitted, another approver can; a ledger whose
// setting allows it lets one person do both. Changing the setting takes the
// right users.
TEST_P(ControlTest, TheApproverIsAnotherUserThanTheSubmitter)
{
    m_ledger->write([](store::Writer& w) {
        const int solo = w.addUser("solo");
        w.grantRight(solo, store::kRightMaintainBudgets);
        w.grantRight(solo, store::kRightApproveBudgets);
    });
    move("solo", ApprovalAction::Submit, {m_office, m_wages});
    EXPECT_EQ(refusal([&] { move("solo", ApprovalAction::Approve); }, ErrorKind::Invalid),
              "nothing was changed: account 6602.03 " + std::to_string(m_year) +
                  ": submitted by solo; another user who holds approve must approve it");
    EXPECT_EQ(m_ledger->budgetControl(m_office, 0).state, BudgetState::Submitted);

    // The setting: users only, and a user of the ledger.
    for (const auto& [who, kind] :
         {std::pair("wang", ErrorKind::AccessDenied), std::pair("solo", ErrorKind::AccessDenied),
          std::pair("nobody", ErrorKind::AccessDenied)})
        refusal([&, who = who] { m_ledger->changeSettings(who, {true}); }, kind);
    EXPECT_FALSE(reopen()->settings().selfApproval);
    EXPECT_EQ(m_ledger->changeSettings(store::demo::kManager, {true}).selfApproval, true);
    EXPECT_TRUE(reopen()->settings().selfApproval);
    const auto approved = move("solo", ApprovalAction::Approve);
    EXPECT_TRUE(approved[0].changed);

    m_ledger->changeSettings(store::demo::kManager, {false});
    const auto outcomes = move("wang", ApprovalAction::Approve, {m_wages});
    EXPECT_TRUE(outcomes[0].changed) << "another approver";
    EXPECT_EQ(reopen()->budgetControl(m_wages, 0).changedBy, "wang");
}

// Several accounts in one move: all or nothing, or with skipRefused those
// that can move do and the others are left with their reason.
TEST_P(ControlTest, SeveralAccountsAtOnce)
{
    move(store::demo::kManager, ApprovalAction::Submit, {m_office});
    EXPECT_TRUE(holds(refusal(
                          [&] {
                              move("wang", ApprovalAction::Approve, {m_wages, m_office});
                          },
                          ErrorKind::Invalid),
                      "6602.01"));
    EXPECT_EQ(m_ledger->budgetControl(m_office, 0).state, BudgetState::Submitted) << "nothing moved";

    const auto outcomes = move("wang", ApprovalAction::Approve, {m_wages, m_office, m_office}, true);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_FALSE(outcomes[0].changed);
    EXPECT_EQ(outcomes[0].from, BudgetState::Draft);
    EXPECT_TRUE(holds(outcomes[0].refusal, "only a submitted budget can be approved")) << outcomes[0].refusal;
    EXPECT_TRUE(outcomes[1].changed);
    EXPECT_FALSE(outcomes[2].changed) << "an account named twice moves once";
    EXPECT_EQ(m_ledger->stateHistory(m_office, 0).size(), 2u);
    EXPECT_EQ(m_ledger->budgetControl(m_wages, 0).state, BudgetState::Draft);
    EXPECT_EQ(refusal([&] { move("wang", ApprovalAction::Reopen, {999999}); }, ErrorKind::NotFound),
              "there is no account with id 999999");
}

// A submitted or approved budget is changed by no save: the editor's
// (saveBudget), a file's (saveBudgets, named by its line), a copy's, nor
// its overrun setting; requireDraft says the same for any other writer.
// Other accounts and other years save as before, and a reopened budget
// saves again.
TEST_P(ControlTest, OnlyADraftIsChanged)
{
    m_ledger->saveBudget(store::demo::kManager, officeRecord(12, "1000"));
    move(store::demo::kManager, ApprovalAction::Submit);
    const std::string submitted =
        refusal([&] { m_ledger->saveBudget(store::demo::kManager, officeRecord(12, "2000")); }, ErrorKind::Invalid);
    EXPECT_TRUE(holds(submitted, "the budget was not saved: the budget of account 6602.03 for " +
                                     std::to_string(m_year) + " is submitted (by manager at "))
        << submitted;
    EXPECT_TRUE(holds(submitted, "cannot be changed until it is withdrawn or sent back")) << submitted;
    move("wang", ApprovalAction::Approve);

    store::BudgetSaveOptions named;
    named.where = [](std::size_t n) { return "budgets.csv:" + std::to_string(n + 2); };
    const std::string fromFile = refusal(
        [&] {
            m_ledger->saveBudgets(store::demo::kManager, {{0, officeRecord(11, "5")}, {0, officeRecord(12, "6")}},
                                  named);
        },
        ErrorKind::Invalid);
    EXPECT_TRUE(holds(fromFile, "budgets.csv:2: the budget of account 6602.03")) << fromFile;
    EXPECT_TRUE(holds(fromFile, "budgets.csv:3: the budget of account 6602.03")) << fromFile;
    EXPECT_TRUE(holds(fromFile, "is approved (by wang at ")) << fromFile;
    EXPECT_TRUE(holds(fromFile, "until it is reopened")) << fromFile;

    store::BudgetCopyRequest copy;
    copy.fromYear = m_year - 1;
    copy.toYear = m_year;
    copy.account = "6602.03";
    copy.replace = true;
    EXPECT_TRUE(holds(refusal([&] { store::copyBudgets(*m_ledger, store::demo::kManager, copy); }, ErrorKind::Invalid),
                      "is approved"));
    EXPECT_TRUE(holds(refusal([&] { store::requireDraft(*m_ledger, m_office, 0); }, ErrorKind::Invalid),
                      "the budget of account 6602.03 for " + std::to_string(m_year) + " is approved"));
    EXPECT_NO_THROW(store::requireDraft(*m_ledger, m_office, m_year - 1));
    EXPECT_TRUE(
        holds(refusal(
                  [&] {
                      m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::Warn, std::nullopt});
                  },
                  ErrorKind::Invalid),
              "is approved"));
    EXPECT_EQ(m_ledger->figures(m_office, store::kLocalCurrency).at(17, 12).local, 100000) << "as saved before";

    // Last year's budget of the same account and other accounts are drafts.
    store::KeyRecord lastYear = officeRecord(12, "7");
    EXPECT_EQ(m_ledger->saveBudgets(store::demo::kManager, {{m_year - 1, lastYear}}).size(), 1u);
    copy.account = "6602.02";
    EXPECT_NO_THROW(store::copyBudgets(*m_ledger, store::demo::kManager, copy)) << "another account";

    move("wang", ApprovalAction::Reopen);
    EXPECT_NO_THROW(m_ledger->saveBudget(store::demo::kManager, officeRecord(12, "2000")));
    EXPECT_EQ(m_ledger->figures(m_office, store::kLocalCurrency).at(17, 12).local, 200000);
}

// The overrun setting: the right budgets, a share of 1 to 100 %, a
// setting of the budget rather than of a posting.
TEST_P(ControlTest, TheOverrunSettingOfABudget)
{
    EXPECT_TRUE(
        holds(refusal(
                  [&] {
                      m_ledger->setBudgetControl(store::demo::kClerk, m_office, 0, {OnExceed::Warn, std::nullopt});
                  },
                  ErrorKind::AccessDenied),
              "may not maintain account budgets"));
    EXPECT_TRUE(holds(refusal(
                          [&] {
                              m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {std::nullopt, 101});
                          },
                          ErrorKind::Invalid),
                      "the warning share 101 % lies outside 1 to 100 %"));
    EXPECT_THROW(m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::AsSet, std::nullopt}),
                 store::StoreError);
    EXPECT_TRUE(m_ledger->budgetControls(0).empty()) << "nothing written by a refusal";

    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::Ignore, 90});
    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {std::nullopt, 85});
    auto other = reopen();
    store::BudgetControl c = other->budgetControl(m_office, 0);
    EXPECT_EQ(c.onExceed, OnExceed::Ignore) << "kept when only the share changes";
    EXPECT_EQ(c.warnAt, 85);
    EXPECT_EQ(c.state, BudgetState::Draft);
    EXPECT_TRUE(c.changedBy.empty()) << "a setting is no change of state";

    // A setting back to the defaults leaves a budget never moved out of the
    // list of those set otherwise.
    m_ledger->setBudgetControl(store::demo::kManager, m_wages, 0, {OnExceed::Warn, std::nullopt});
    m_ledger->setBudgetControl(store::demo::kManager, m_wages, 0, {OnExceed::Stop, std::nullopt});
    ASSERT_EQ(other->budgetControls(0).size(), 1u);
    EXPECT_EQ(other->budgetControls(0)[0].accountId, m_office);

    // A move keeps the setting; a draft moved back, set to the defaults,
    // stays in the list with who moved it.
    move(store::demo::kManager, ApprovalAction::Submit);
    move(store::demo::kManager, ApprovalAction::Withdraw);
    c = other->budgetControl(m_office, 0);
    EXPECT_EQ(c.onExceed, OnExceed::Ignore);
    EXPECT_EQ(c.warnAt, 85);
    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::Stop, 0});
    ASSERT_EQ(other->budgetControls(0).size(), 1u);
    EXPECT_EQ(other->budgetControls(0)[0].changedBy, "manager");
    EXPECT_EQ(other->stateHistory(m_office, 0).size(), 2u) << "settings write no history of states";
}

// post follows what the budget of the posting's account and year is set to,
// unless the caller says otherwise: stop refuses and writes nothing, warn
// and ignore record; the broken limits are answered in every case.
TEST_P(ControlTest, PostFollowsTheBudgetsSetting)
{
    struct Case {
        int period;
        OnExceed setting;  // the budget's
        OnExceed asked;    // the caller's
        OnExceed applied;
        bool recorded;
    };
    const Case cases[] = {
        {9, OnExceed::Stop, OnExceed::AsSet, OnExceed::Stop, false},
        {10, OnExceed::Warn, OnExceed::AsSet, OnExceed::Warn, true},
        {11, OnExceed::Ignore, OnExceed::AsSet, OnExceed::Ignore, true},
        {12, OnExceed::Ignore, OnExceed::Stop, OnExceed::Stop, false},
        {12, OnExceed::Stop, OnExceed::Warn, OnExceed::Warn, true},
    };
    for (const int period : {9, 10, 11, 12})
        m_ledger->saveBudget(store::demo::kManager, officeRecord(period, "1000"));
    for (const Case& c : cases) {
        SCOPED_TRACE("period " + std::to_string(c.period) + ", set " + std::string(store::onExceedWord(c.setting)) +
                     ", asked " + std::string(store::onExceedWord(c.asked)));
        m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {c.setting, std::nullopt});
        const auto before = m_ledger->postings().size();
        const auto check = m_ledger->post(store::demo::kClerk, officeDebit(c.period, 150000), c.asked);
        EXPECT_EQ(check.applied, c.applied);
        EXPECT_EQ(check.recorded, c.recorded);
        ASSERT_EQ(check.breaks.size(), 1u);
        EXPECT_EQ(check.breaks[0].limit, store::Limit::BudgetDebit);
        EXPECT_EQ(reopen()->postings().size(), before + (c.recorded ? 1 : 0));
    }
    // Another year's setting is its own: last year's budget stops.
    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {OnExceed::Ignore, std::nullopt});
    EXPECT_EQ(m_ledger->checkPosting({m_year - 1, 12, m_office, store::kLocalCurrency, store::Side::Debit, 100, 0, {}})
                  .applied,
              OnExceed::Stop);
}

// Recording a posting takes the right post: the manager (budgets, users)
// and a name that is no user of the ledger are refused and nothing is
// written; checking one takes no right.
TEST_P(ControlTest, PostingTakesTheRightPost)
{
    const auto before = m_ledger->postings().size();
    EXPECT_EQ(refusal([&] { m_ledger->post(store::demo::kManager, officeDebit(3, 100), OnExceed::Ignore); },
                      ErrorKind::AccessDenied),
              "user \"manager\" may not record postings (that takes the right post)");
    EXPECT_EQ(refusal([&] { m_ledger->post("nobody", officeDebit(3, 100), OnExceed::Ignore); },
                      ErrorKind::AccessDenied),
              "user \"nobody\" is not a user of this ledger");
    EXPECT_EQ(reopen()->postings().size(), before);
    EXPECT_NO_THROW(m_ledger->checkPosting(officeDebit(3, 100)));
    EXPECT_TRUE(m_ledger->post(store::demo::kClerk, officeDebit(3, 100), OnExceed::Ignore).recorded);
    EXPECT_EQ(reopen()->postings().size(), before + 1);
}

// A posting that takes a period's figure past the warning share of a
// highest limit is recorded and answers the warning; one that leaves it at
// or below the share, or finds it past already, answers none. Both the
// original and the local limit warn for a foreign currency, the balance
// limits of later periods as well.
TEST_P(ControlTest, AWarningShare)
{
    m_ledger->saveBudget(store::demo::kManager, officeRecord(12, "1000"));
    EXPECT_TRUE(m_ledger->post(store::demo::kClerk, officeDebit(12, 80000), OnExceed::AsSet).warnings.empty())
        << "no share set";
    m_ledger->setBudgetControl(store::demo::kManager, m_office, 0, {std::nullopt, 90});

    struct Step {
        Cents amount;
        std::size_t warnings;
        bool recorded;
    };
    const Step steps[] = {
        {10000, 0, true},  // 900.00: at the share, not past it
        {1, 1, true},      // 900.01: past it
        {5000, 0, true},   // 950.01: past it already
        {5000, 0, false},  // 1000.01: breaks the limit, stopped
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.amount);
        const auto check = m_ledger->post(store::demo::kClerk, officeDebit(12, s.amount), OnExceed::AsSet);
        EXPECT_EQ(check.warnAt, 90);
        EXPECT_EQ(check.warnings.size(), s.warnings);
        EXPECT_EQ(check.recorded, s.recorded);
    }
    const auto warned = m_ledger->stateHistory(m_office, 0);
    EXPECT_TRUE(warned.empty());

    // The warning in words.
    m_ledger->saveBudget(store::demo::kManager, officeRecord(11, "200"));
    const auto check = m_ledger->post(store::demo::kClerk, officeDebit(11, 19000), OnExceed::AsSet);
    ASSERT_EQ(check.warnings.size(), 1u);
    EXPECT_EQ(store::describeWarning(check.warnings[0], check.warnAt),
              "FBudgetDebit of period 11: the period's debits with the posting, 190.00, is past 90 % of the highest "
              "debit of the period 200.00 (local currency) of the account");

    // The highest balance of a later period: a posting of period 10 moves the
    // balance of periods 10 to 12.
    // Periods 10 and 11 hold no budget; period 12 twice its balance.
    m_ledger->saveBudget(store::demo::kManager, officeRecord(10, "0"));
    m_ledger->saveBudget(store::demo::kManager, officeRecord(11, "0"));
    const Cents balance12 = m_ledger->figures(m_office, store::kLocalCurrency).at(4, 12).local;
    ASSERT_GT(balance12, 0);
    store::KeyRecord k = officeRecord(12, "0");
    store::kPeriodFields[0].of(k.FBudgetFor[0]) = store::formatCents(2 * balance12);
    store::kPeriodFields[1].of(k.FBudgetFor[0]) = store::formatCents(2 * balance12);
    m_ledger->saveBudget(store::demo::kManager, k);
    // 90 % of it, passed by a debit that brings the balance there and a cent
    // further.
    const Cents share = 2 * balance12 * 9 / 10;
    const auto later = m_ledger->checkPosting(officeDebit(10, share - balance12 + 1));
    EXPECT_TRUE(later.breaks.empty());
    ASSERT_EQ(later.warnings.size(), 1u);
    EXPECT_EQ(later.warnings[0].limit, store::Limit::Budget);
    EXPECT_EQ(later.warnings[0].period, 12);
}

// A ledger of an earlier version (5 or 6, without the tables of budget
// states) opens as before: every budget a draft that stops overruns without
// a share, and it takes moves and settings at once.
TEST_P(ControlTest, ALedgerOfAnEarlierVersion)
{
    m_ledger->saveBudget(store::demo::kManager, officeRecord(12, "1000"));
    for (const int version : {5, 6}) {
        SCOPED_TRACE(version);
        m_ledger.reset();
        // Nor had it the write marks, nor before version 6 the profiles.
        runSql(GetParam(), m_place->url(),
               asVersion10Sql(GetParam()) + (version < 6 ? "DROP TABLE spread_profiles; " : "") +
                   "DROP TABLE write_marks; DROP TABLE budget_states; DROP TABLE budget_controls; "
                   "UPDATE meta SET value = '" +
                   std::to_string(version) + "' WHERE name = 'schema_version';");
        m_ledger = reopen();
        EXPECT_TRUE(m_ledger->budgetControls(0).empty());
        const store::BudgetControl c = m_ledger->budgetControl(m_office, 0);
        EXPECT_EQ(c.state, BudgetState::Draft);
        EXPECT_EQ(c.onExceed, OnExceed::Stop);
        EXPECT_EQ(c.warnAt, 0);
        EXPECT_FALSE(m_ledger->post(store::demo::kClerk, officeDebit(12, 150000), OnExceed::AsSet).recorded);
        move(store::demo::kManager, ApprovalAction::Submit);
        EXPECT_EQ(reopen()->budgetControl(m_office, 0).state, BudgetState::Submitted);
        move(store::demo::kManager, ApprovalAction::Withdraw);
    }
}

INSTANTIATE_ON_BOTH_STORES(ControlTest);

}  // namespace
}  // namespace storetest
