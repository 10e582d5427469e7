// The account list on the demo ledger, headless: the outline of summary and
// detail accounts, the budget column, the caption, the filter box and the
// ways to open an account's budget.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AccountList.h"
#include "app/Client.h"
#include "ClientFixture.h"
#include "automation/ClassRegistry.h"
#include "forms/HeadlessToolkit.h"
#include "forms/Keys.h"
#include "store/Ledger.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class AccountListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(prepareClient(m_dir.path(), settings));
        tk.setProblemHandler([](const std::string& p) { ADD_FAILURE() << p; });
    }
    void TearDown() override { automation::ClassRegistry::instance().setRegistryPath({}); }

    // The account numbers of the lines shown.
    static std::vector<std::string> shown(const host::AccountList& list)
    {
        std::vector<std::string> out;
        for (int i = 1; i <= list.lvAccounts->count(); ++i)
            if (list.lvAccounts->isLineShown(i))
                out.push_back(list.lvAccounts->item(i).text);
        return out;
    }

    // Runs person on the list while it is on screen, then closes it.
    void onList(host::Client& client, const std::function<void(host::AccountList&)>& person)
    {
        auto list = std::make_shared<host::AccountList>(client);
        tk.whenShown("frmAccounts", [&](forms::Window& w) {
            person(dynamic_cast<host::AccountList&>(w));
            if (w.isLoaded())
                w.unload();
        });
        list->showModal();
    }

    testsupport::TempDir m_dir{"account-list"};
    host::Settings settings;
    forms::HeadlessToolkit tk;
    forms::ScopedToolkit use{tk};
};

TEST_F(AccountListTest, ShowsTheTreeTheBudgetsOfThisYearAndTheLedgerInTheCaption)
{
    host::Client client(settings);
    onList(client, [&](host::AccountList& list) {
        const int year = client.ledger().fiscal().currentYear;
        EXPECT_EQ(list.caption(),
                  "Account budgets - accounts - " + client.ledger().displayUrl() + " - " + std::to_string(year));
        auto& lv = *list.lvAccounts;
        EXPECT_EQ(lv.count(), static_cast<int>(client.ledger().accounts().size()));
        EXPECT_EQ(lv.columnText(host::AccountList::Budget), "Budget this year");
        const struct {
            const char* number;
            int level;
            const char* parent;
            const char* budget;
        } lines[] = {
            {"1001", 0, "", "no"},         {"1002", 0, "", "yes"},       {"1002.01", 1, "1002", "no"},
            {"1002.02", 1, "1002", "yes"}, {"1002.03", 1, "1002", "no"}, {"1122", 0, "", "yes"},
            {"6001", 0, "", "no"},         {"6602", 0, "", "yes"},       {"6602.03", 1, "6602", "yes"},
        };
        for (const auto& l : lines) {
            const int line = lv.findKey(std::string("A") + l.number);
            ASSERT_GT(line, 0) << l.number;
            EXPECT_EQ(lv.item(line).level, l.level) << l.number;
            const int parent = lv.parentOf(line);
            EXPECT_EQ(parent ? lv.item(parent).text : "", l.parent) << l.number;
            EXPECT_EQ(lv.subItem(line, host::AccountList::Budget - 1), l.budget) << l.number;
        }
        EXPECT_EQ(lv.subItem(lv.findKey("A1002.02"), host::AccountList::Name - 1), "中国银行美元户");
    });
}

// The approval button acts on the budgets of the selected account and of
// every account below it that holds one this year: those the action leads
// from move, the others are named with the reason; the state column follows.
TEST_F(AccountListTest, TheApprovalButtonMovesTheBudgetsOfAnAccountAndThoseBelowIt)
{
    host::Client client(settings);
    const int office = client.ledger().accountByNumber("6602.03")->id;
    client.ledger().changeBudgetState("manager", {office}, 0, store::ApprovalAction::Submit);
    onList(client, [&](host::AccountList& list) {
        auto& lv = *list.lvAccounts;
        const auto state = [&](const char* number) {
            return lv.subItem(lv.findKey(std::string("A") + number), host::AccountList::State - 1);
        };
        EXPECT_EQ(lv.columnText(host::AccountList::State), "State");
        EXPECT_EQ(state("6602.03"), "submitted");
        EXPECT_EQ(state("6602.01"), "draft");
        EXPECT_EQ(state("1001"), "") << "no budget this year";

        lv.setSelectedIndex(lv.findKey("A6602"));
        tk.chooseNext(0);  // Submit
        list.btnApproval->click();
        ASSERT_GE(tk.messages().size(), 2u);
        const auto& question = tk.messages()[tk.messages().size() - 2];
        EXPECT_EQ(question.buttons,
                  (std::vector<std::string>{"Submit", "Withdraw", "Send back", "Approve", "Reopen", "Cancel"}));
        EXPECT_NE(question.text.find("account 6602 and the accounts below it (3)"), std::string::npos) << question.text;
        // The summary, and under it a line per account.
        const std::string told = tk.messages().back().text + "\n" + tk.messages().back().details;
        EXPECT_EQ(told.rfind("Submit: 2 of 3 budgets moved (submit).\n", 0), 0u) << told;
        EXPECT_NE(told.find("\n6602.01: draft -> submitted\n"), std::string::npos) << told;
        EXPECT_NE(told.find("\n6602.03: left submitted (only a draft can be submitted"), std::string::npos) << told;
        EXPECT_EQ(state("6602.01"), "submitted");
        EXPECT_EQ(state("6602.02"), "submitted");

        // The manager may not approve: nothing moves, and the list says why.
        tk.chooseNext(3);
        list.btnApproval->click();
        EXPECT_NE(tk.messages().back().text.find("approving a budget takes the right approve"), std::string::npos)
            << tk.messages().back().text;
        EXPECT_EQ(state("6602.01"), "submitted");

        const auto before = tk.messages().size();
        tk.chooseNext(5);  // Cancel
        list.btnApproval->click();
        EXPECT_EQ(tk.messages().size(), before + 1) << "only the question";
    });
    EXPECT_EQ(client.ledger().budgetControl(office, 0).state, store::BudgetState::Submitted);
}

// In a Chinese session the approval's details say the states and the
// ledger's reasons in Chinese, the account numbers as they are.
TEST_F(AccountListTest, TheApprovalsDetailsAreChineseInAChineseSession)
{
    settings.lang = "CHS";
    settings.user = "director";
    host::Client client(settings);
    onList(client, [&](host::AccountList& list) {
        list.lvAccounts->setSelectedIndex(list.lvAccounts->findKey("A6602"));
        tk.chooseNext(3);  // 审批: every budget below 6602 is a draft
        list.btnApproval->click();
        const std::string told = tk.messages().back().text + "\n" + tk.messages().back().details;
        EXPECT_EQ(told.rfind("审批：3 个科目中 0 个已变更。\n", 0), 0u) << told;
        EXPECT_NE(told.find("\n6602.03：未变 草稿（只有已提交的预算才能审批；此预算为草稿）\n"), std::string::npos)
            << told;
        EXPECT_EQ(told.find("draft"), std::string::npos) << told;
        EXPECT_EQ(told.find("only"), std::string::npos) << told;
    });
}

TEST_F(AccountListTest, TheFilterKeepsNumbersThatStartWithItAndNamesThatHoldIt)
{
    host::Client client(settings);
    onList(client, [&](host::AccountList& list) {
        const struct {
            const char* typed;
            std::vector<std::string> shown;
        } cases[] = {
            {"1002", {"1002", "1002.01", "1002.02", "1002.03"}},
            {"6602.0", {"6602", "6602.01", "6602.02", "6602.03"}},
            {"差旅", {"6602", "6602.02"}},
            {"美元", {"1002", "1002.02"}},
            {"002", {}},  // a number matches from its start only
            {"", {}},     // (all: checked below)
        };
        for (const auto& c : cases) {
            list.txtFilter->setText("");
            list.txtFilter->typeText(c.typed);
            if (*c.typed == 0) {
                EXPECT_EQ(shown(list).size(), static_cast<std::size_t>(list.lvAccounts->count()));
                continue;
            }
            EXPECT_EQ(shown(list), c.shown) << "typed " << c.typed;
            const std::string selected = list.selectedAccount();
            if (c.shown.empty())
                EXPECT_EQ(selected, "") << "typed " << c.typed;
            else
                EXPECT_EQ(selected, c.shown.front()) << "typed " << c.typed;
        }
    });
    EXPECT_TRUE(host::AccountList::matches("ab", "1001", "xAByz", ""));
    EXPECT_TRUE(host::AccountList::matches("", "1001", "", ""));
    EXPECT_FALSE(host::AccountList::matches("01", "1001", "", ""));
}

TEST_F(AccountListTest, EnterOpensTheAccountFoundAndNothingWhenNoneIs)
{
    host::Client client(settings);
    std::vector<std::string> opened;
    // The editor that the next action opens tells its caption and closes.
    const auto editorNext = [&] {
        tk.whenShown("frmBudget", [&](forms::Window& w) {
            opened.push_back(w.caption());
            w.closeBox();
        });
    };
    onList(client, [&](host::AccountList& list) {
        list.txtFilter->typeText("1122");
        editorNext();
        list.txtFilter->pressKey(forms::key::Return);
        EXPECT_EQ(opened, std::vector<std::string>{"Account budget : 应收账款 - 1122 - 2025"});
        list.txtFilter->typeText("9");
        list.txtFilter->pressKey(forms::key::Return);
        EXPECT_EQ(opened.size(), 1u) << "no account is shown: Enter opens nothing";

        // Down in the find box moves through the accounts kept.
        list.txtFilter->setText("");
        list.txtFilter->typeText("6602.0");
        list.txtFilter->pressKey(forms::key::Down);
        list.txtFilter->pressKey(forms::key::Down);
        EXPECT_EQ(list.selectedAccount(), "6602.02");
        EXPECT_TRUE(list.txtFilter->hasFocus());

        // Enter in the list opens the selected line; so does a double click.
        list.txtFilter->setText("");
        const int travel = list.lvAccounts->findKey("A6602.02");
        list.lvAccounts->clickItem(travel);
        editorNext();
        list.lvAccounts->pressKey(forms::key::Return);
        editorNext();
        list.lvAccounts->doubleClickItem(list.lvAccounts->findKey("A1001"));
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"Account budget : 应收账款 - 1122 - 2025",
                                                "Account budget : 管理费用_差旅费 - 6602.02 - 2025",
                                                "Account budget : 库存现金 - 1001 - 2025"}));
}

}  // namespace
