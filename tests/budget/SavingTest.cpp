#include "support/EditorFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "contract/RecordFields.h"
#include "contract/Services.h"
#include "foundation/KeyDict.h"
#include "foundation/ObjectList.h"
#include "store/Amount.h"
#include "support/BudgetColumns.h"
#include "support/EditorProbe.h"

namespace {

using budget::FrmBudget;
using forms::Confirm;

// The process's local time zone for the life of a test.
class LocalTimeZone final {
public:
    // Remembers any TZ value already set, then sets the new zone and calls tzset so that
    // local-time conversions in the process pick it up at once.
    explicit LocalTimeZone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            m_was = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the remembered TZ, or removes TZ if none was set before, then calls tzset again so
    // later tests convert times as they did before this object.
    ~LocalTimeZone()
    {
        if (m_was)
            ::setenv("TZ", m_was->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Copying is deleted so that only one object restores the variable.
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    // Empty when TZ was unset at construction; that decides between setenv and unsetenv in the
    // destructor.
    std::optional<std::string> m_was;
};

// A local-currency account: "1234.56" in period 1 is stored as 123456 and "80" in period 12 as
// 8000. The refused "abc" leaves a message, and the save's own message must replace it.
TEST_F(EditorTest, SavingWritesEveryPeriodAndClearsTheChange)
{
    open("6602.03", [&](forms::Window& w) {  // local currency, no items
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "1234.56", Confirm::Tab);
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 12, "80", Confirm::Enter);
        // Not a number, so the cell refuses it and the message line names the text; the two valid
        // edits are still pending.
        e.vaSp1->typeIntoCell(col::HighestCredit.original, 3, "abc", Confirm::Enter);
        ASSERT_NE(e.LBMsg->caption().find("abc"), std::string::npos) << "a refused entry is reported";
        ASSERT_TRUE(e.BtnSave->enabled());
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
        // The save says so in place of the older message, with the local
        // time of day and the budget's revision.
        const std::string said = e.LBMsg->caption();
        EXPECT_EQ(said.substr(0, std::string("已于 ").size()), "已于 ") << said;
        // The key record is filled only to look up the revision the save produced, which the saved
        // message must quote.
        store::KeyRecord office;
        office.FAccountID = host::ledger()->accountByNumber("6602.03")->id;
        office.FCurrencyID = store::kLocalCurrency;
        const std::int64_t revision = host::ledger()->budgetRevision(office).revision;
        EXPECT_NE(said.find(" 保存，修订号 " + std::to_string(revision) + "。"), std::string::npos) << said;
        // The earlier refusal text must be gone from the message line.
        EXPECT_EQ(said.find("abc"), std::string::npos) << said;
        w.closeBox();
    });
    const auto stored = storedBudgets("6602.03", 1);
    ASSERT_TRUE(stored.count(1));
    EXPECT_EQ(stored.at(1).original[0], 123456);
    // Index 0 of original and local is the highest balance; in the local currency both hold the
    // same amount.
    EXPECT_EQ(stored.at(1).local[0], 123456) << "in the local currency the local field copies the original";
    ASSERT_TRUE(stored.count(12));
    EXPECT_EQ(stored.at(12).original[2], 8000);
}

// At the account's rate of 7.1, typing 100 in the original highest debit fills 710 into its local
// twin. A hand-typed 700 then replaces it, and the save must store 70000, not the recomputed
// 71000.
TEST_F(EditorTest, AForeignCurrencySavesTheLocalColumnAsItStands)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // Index 2 of the stored arrays is the highest debit, the field that expectedRecord takes
        // from columns 33 and 34.
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 2, "100", Confirm::Tab);  // 710 in column 34
        e.vaSp1->typeIntoCell(col::HighestDebit.local, 2, "700", Confirm::Enter);   // overridden by hand
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
    const auto stored = storedBudgets("1002.02", 2);
    ASSERT_TRUE(stored.count(2));
    EXPECT_EQ(stored.at(2).original[2], 10000);
    EXPECT_EQ(stored.at(2).local[2], 70000);
}

TEST_F(EditorTest, ARefusedRightSavesNothingAndKeepsTheEdits)
{
    // The count of stored periods before the test, so that the end can check that no period was
    // added.
    const auto before = storedBudgets("6602.03", 1);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        // The right is taken after opening, so the grid still accepts the edit and only the save
        // meets the refusal.
        takeBudgetRight();
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 5, "999", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());
        ASSERT_EQ(tk.messages().size(), 1u) << "the refusal is reported";
        EXPECT_NE(tk.messages()[0].text.find("manager"), std::string::npos) << tk.messages()[0].text;
        // Declines the question about unsaved edits that the close box asks, so the window closes
        // without another save.
        tk.answerNextQuestion(false);
        w.closeBox();
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).size(), before.size());
}

// A budget update service whose ledger lost its server and found none in
// time: what a shared ledger answers while its server is away.
class LedgerAwayUpdate final : public automation::Dispatch<LedgerAwayUpdate> {
public:
    // Takes the real update service's class name, so registering this class replaces the real
    // service for later lookups.
    static constexpr std::string_view className = budget::service::kBudgetUpdate;
    static void describe(automation::Members<LedgerAwayUpdate>& m)
    {
        // Two arguments are accepted, as the real save takes them; every call throws the ledger's
        // database error with the ledger's own message.
        m.method(budget::service::budget_update::kSave, 2, 2,
                 [](LedgerAwayUpdate&, const automation::Args&) -> automation::Variant {
                     throw automation::Error(
                         budget::ledger::kErrDatabase,
                         "the connection to the ledger was lost and no server has answered since; the "
                         "work was not applied",
                         std::string(budget::service::kBudgetUpdate));
                 });
    }
};

// While the ledger's server is away, a save says that the budget was not
// saved and keeps the edits; once it is back, the next save stores them.
TEST_F(EditorTest, ASaveWhileTheLedgerIsAwayKeepsTheEditsAndTheNextSaveStoresThem)
{
    // The cached language objects are released so that the English sign-on's texts are used; the
    // expected message is the English one.
    budget::ReleaseLangObjects();
    signOn("EN");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 5, "999", Confirm::Enter);
        automation::ClassRegistry::instance().registerClass(std::string(LedgerAwayUpdate::className),
                                                            [] { return std::make_shared<LedgerAwayUpdate>(); });
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        const std::string text = tk.messages()[0].text;
        // Only the part before the first blank line is compared; the ledger's own message follows
        // it and is checked separately below.
        EXPECT_EQ(text.substr(0, text.find("\n\n")),
                  "The budget was not saved: the ledger's database failed. Your changes are still in the window; "
                  "save again later, and if it keeps failing, ask your administrator.");
        EXPECT_NE(text.find("no server has answered"), std::string::npos) << "the ledger's words apart: " << text;
        EXPECT_TRUE(e.budgetChanged());
        EXPECT_TRUE(e.BtnSave->enabled());
        // The typed figure is still in the grid after the failure.
        EXPECT_EQ(e.vaSp1->number(col::HighestBalance.original, 5), 999.0);

        host::registerHostServices();  // the server is back
        e.BtnSave->click();
        // The second save adds no message, so it went through without a report.
        EXPECT_EQ(tk.messages().size(), 1u) << "no new message";
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).at(5).original[0], 99900);
}

TEST_F(EditorTest, ExitAsksAboutUnsavedEdits)
{
    // Taken before the editor opens, to show that the "no" answer at exit writes nothing.
    const auto before = storedBudgets("6602.03", 1);
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 7, "42", Confirm::Enter);
        // The answer is queued before the click because Exit asks about the unsaved edit; false
        // closes without saving.
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded()) << "a no closes without saving";
    });
    const auto afterNo = storedBudgets("6602.03", 1);
    EXPECT_EQ(afterNo.count(7), before.count(7));
    // Period 7 may have no stored record before; only when it has one are the figures compared.
    if (before.count(7)) {
        EXPECT_EQ(afterNo.at(7).original, before.at(7).original) << "nothing was saved";
    }

    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 7, "42", Confirm::Enter);
        // Yes saves on exit: 42 is then stored as 4200.
        tk.answerNextQuestion(true);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded());
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).at(7).original[0], 4200);
}

// The close box follows the same path as Exit: a yes saves, and a yes whose save fails leaves the
// window open.
TEST_F(EditorTest, TheCloseBoxAsksAboutUnsavedEditsToo)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 9, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        w.closeBox();
        EXPECT_FALSE(w.isLoaded());
    });
    EXPECT_EQ(storedBudgets("6602.03", 1).at(9).original[0], 4200);

    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        takeBudgetRight();
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 10, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        w.closeBox();
        EXPECT_TRUE(w.isLoaded()) << "a failed save keeps the window open";
        tk.answerNextQuestion(false);
        w.closeBox();
        EXPECT_FALSE(w.isLoaded());
    });
}

// Exit with a failed save must not lose edits: the window stays open and still counts as changed
// until the user answers no.
TEST_F(EditorTest, AFailedSaveOnExitKeepsTheEditorOpen)
{
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        takeBudgetRight();
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 8, "42", Confirm::Enter);
        tk.answerNextQuestion(true);
        e.btnExit->click();
        EXPECT_TRUE(w.isLoaded()) << "the edits are not thrown away";
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded());
    });
}

// The budget update service as a recorder: every key record it is sent,
// written out entry by entry with the automation type of each value.
class RecordingUpdate final : public automation::Dispatch<RecordingUpdate> {
public:
    // Same registry name as the real update service, so while registered every save is recorded
    // instead of stored.
    static constexpr std::string_view className = budget::service::kBudgetUpdate;
    static void describe(automation::Members<RecordingUpdate>& m)
    {
        // Keeps the first argument as a "props" line, then flattens the key record into one line
        // per value, and returns an empty variant as a save that went through.
        m.method(budget::service::budget_update::kSave, 2, 2, [](RecordingUpdate&, const automation::Args& a) {
            std::vector<std::string> lines{"props " + a.string(0)};
            write(a[1], "", lines);
            records().push_back(std::move(lines));
            return automation::Variant();
        });
    }
    // A function-local static shared by every test in the process, so tests clear it before they
    // count records.
    static std::vector<std::vector<std::string>>& records()
    {
        static std::vector<std::vector<std::string>> r;
        return r;
    }

private:
    // Walks the value recursively: a key dictionary adds "/key" to the path, an object list adds a
    // 1-based "[n]", and any other value ends as "path type text". For example, the first period's
    // number in a key record becomes "/FBudgetFor[1]/FPeriod Long 1".
    static void write(const automation::Variant& v, const std::string& path, std::vector<std::string>& out)
    {
        // A value that is not an object gives a null pointer to the cast, which fails, so it falls
        // through to the leaf case.
        if (auto dict = std::dynamic_pointer_cast<foundation::KeyDict>(v.isObject() ? v.toObject() : nullptr)) {
            for (const auto& entry : *dict)
                write(entry.value, path + "/" + entry.key, out);
        } else if (auto list =
                       std::dynamic_pointer_cast<foundation::ObjectList>(v.isObject() ? v.toObject() : nullptr)) {
            // Pre-incremented in the path, so list positions start at 1 and match the period
            // numbers.
            int i = 0;
            for (const auto& element : *list)
                write(element, path + "[" + std::to_string(++i) + "]", out);
        } else {
            out.push_back(path + " " + automation::typeName(v.type()) + " " + v.toString());
        }
    }
};

// The record that a save of these grid figures must send: the key fields
// with the revision of the budget as the editor read it, then one period
// record per row with the sixteen limits in column order.
std::vector<std::string> expectedRecord(std::int32_t account, std::int32_t currency, int periods,
                                        const std::function<std::string(int col, int row)>& cell)
{
    store::KeyRecord key;
    key.FAccountID = account;
    key.FCurrencyID = currency;
    // The revision read from the host ledger is the one the save must send back, so this must be
    // called before anything else changes the budget.
    const std::int64_t revision = host::ledger()->budgetRevision(key).revision;
    // Eight limits in grid order; each is sent twice, under a "For" name from the original column
    // and under the plain name from the local column.
    static const char* fields[] = {"FBudget",       "FMinBudget",    "FBudgetDebit",   "FBudgetCredit",
                                   "FSingMaxDebit", "FSingMinDebit", "FSingMaxCredit", "FSingMinCredit"};
    // Five header lines: the first argument's properties, then the key fields account, currency,
    // detail ID 0 and revision.
    std::vector<std::string> lines{"props UserName=manager;Language=CHS", "/FAccountID Long " + std::to_string(account),
                                   "/FCurrencyID Long " + std::to_string(currency), "/FDetailID Integer 0",
                                   "/FRevision Long " + std::to_string(revision)};
    for (int r = 1; r <= periods; ++r) {
        const std::string at = "/FBudgetFor[" + std::to_string(r) + "]/";
        lines.push_back(at + "FPeriod Long " + std::to_string(r));
        for (int m = 0; m < 8; ++m) {
            // The limits start at column 29 and come in original/local pairs: m = 0 gives columns
            // 29 and 30, m = 2 gives 33 and 34, and m = 7 gives 43 and 44.
            const int col = 29 + 2 * m;
            lines.push_back(at + fields[m] + "For String " + cell(col, r));
            // For the local currency (ID below 2) the plain field repeats the original column, so
            // a hidden local column's own value is never sent.
            lines.push_back(at + fields[m] + " String " + cell(currency < 2 ? col : col + 1, r));
        }
    }
    return lines;
}

// Runs the same edits for one local and one foreign-currency account and compares the recorded
// save line by line with expectedRecord.
TEST_F(EditorTest, TheSaveSendsOneKeyRecordWithAPeriodRecordPerRow)
{
    // Cleared before registration because records() holds whatever an earlier test left there.
    RecordingUpdate::records().clear();
    automation::ClassRegistry::instance().registerClass(std::string(RecordingUpdate::className),
                                                        [] { return std::make_shared<RecordingUpdate>(); });
    struct Case {
        const char* account;
        std::int32_t currency;
    };
    for (const Case& c : {Case{"6602.03", 1}, Case{"1002.02", 2}}) {
        RecordingUpdate::records().clear();
        std::vector<std::string> expected;
        open(c.account, [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "100", Confirm::Tab);
            // A local column typed directly, so the foreign-currency case also sends a local
            // figure that is not a computed twin.
            e.vaSp1->typeIntoCell(col::LowestSingleCredit.local, 12, "0.5", Confirm::Enter);
            // Set straight into a column that is hidden in the local currency: the local-currency
            // record must still send column 29's value there, not 9.
            e.vaSp1->setValue(col::HighestBalance.local, 2,
                              9.0);  // hidden in the local currency: its local field copies column 29
            e.BtnSave->click();
            // Built after the save from the grid as it stands, so the comparison also covers
            // values that the save itself formats.
            expected = expectedRecord(e.AccountID, c.currency, e.vaSp1->maxRows(),
                                      [&](int col, int row) { return e.vaSp1->value(col, row); });
            w.closeBox();
        });
        ASSERT_EQ(RecordingUpdate::records().size(), 1u) << c.account;
        EXPECT_EQ(RecordingUpdate::records()[0], expected) << c.account;
        // Five header lines plus twelve periods of 17 lines each (the period number and sixteen
        // limits) make 209.
        EXPECT_EQ(expected.size(), 5u + 12 * 17);
    }
    // Puts the real update service back for the tests that follow.
    host::registerHostServices();
}

// Each action starts while a cell is still being edited, and must end that edit before its save:
// 100 typed in the original highest debit must be stored as 10000 with a local 71000 (rate 7.1).
// Rows 4 to 8 keep the actions' results apart.
TEST_F(EditorTest, APendingEditCountsForEveryActionOnTheWholeBudget)
{
    struct Action {
        const char* what;
        int row;
        std::function<void(FrmBudget&, forms::Window&)> act;
    };
    const Action actions[] = {
        {"save", 4, [](FrmBudget& e, forms::Window&) { e.BtnSave->click(); }},
        {"exit", 5,
         [&](FrmBudget& e, forms::Window&) {
             tk.answerNextQuestion(true);
             e.btnExit->click();
         }},
        {"close box", 6,
         [&](FrmBudget&, forms::Window& w) {
             tk.answerNextQuestion(true);
             w.closeBox();
         }},
        {"currency switch", 7,
         [&](FrmBudget& e, forms::Window&) {
             // The currency switch asks about unsaved edits; yes saves before switching.
             tk.answerNextQuestion(true);
             e.Combcy->choose(1);
         }},
        {"the save key", 8, [](FrmBudget&, forms::Window& w) { w.accessKey(U's'); }},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.what);
        open("1002.02", [&](forms::Window& w) {  // "*" 7.1
            FrmBudget& e = editorOf(w);
            // Confirmed with Tab, so this edit is already in the grid and the save is enabled
            // before the pending one starts.
            e.vaSp1->typeIntoCell(col::HighestCredit.original, a.row, "1",
                                  Confirm::Tab);  // an earlier edit enables the save
            // Clicking a cell and typing without Enter or Tab leaves the grid in edit mode, which
            // the assertion below requires.
            e.vaSp1->click(col::HighestDebit.original, a.row);
            w.typeText("100");
            ASSERT_TRUE(e.vaSp1->isEditing()) << a.what;
            a.act(e, w);
            EXPECT_FALSE(e.budgetChanged()) << a.what;
            // Save and the save key leave the window open; the exit and close-box actions have
            // already closed it.
            if (w.isLoaded())
                w.closeBox();
        });
        auto& ledger = *host::ledger();
        const auto figures = ledger.figures(ledger.accountByNumber("1002.02")->id, 2);
        EXPECT_EQ(figures.at(17, a.row).original, 10000) << a.what;
        EXPECT_EQ(figures.at(17, a.row).local, 71000) << a.what << ": stored with its local amount";
    }

    // The compile ends the edit first as well.
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->click(col::HighestSingleDebit.original, 9);
        w.typeText("100");
        tk.whenShown("frmAuto", [](forms::Window& d) { d.control<forms::CommandButton>("btnCancel").click(); });
        e.cmdAb->click();
        // The local twin shows 710 after the cancelled compile, so the compile ended the edit and
        // computed it; the budget stays changed because nothing was saved.
        EXPECT_EQ(e.vaSp1->number(col::HighestSingleDebit.local, 9), 710.0);
        EXPECT_TRUE(e.budgetChanged());
        tk.answerNextQuestion(false);
        w.closeBox();
    });
}

// In item mode a save needs a stored item combination for the active row of the item grid: none at
// all is refused, a row past the stored ones is refused, and row 2 sends the second combination.
TEST_F(EditorTest, ItemModeSavesNothingWithoutAStoredCombinationForTheActiveRow)
{
    RecordingUpdate::records().clear();
    automation::ClassRegistry::instance().registerClass(std::string(RecordingUpdate::className),
                                                        [] { return std::make_shared<RecordingUpdate>(); });
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.chkItem->setEnabled(true);
        e.chkItem->setValue(forms::CheckBox::Checked);
        e.vaSp2->setMaxRows(3);
        // The changed flag and the save button are set by hand, so the save path runs without any
        // grid edit.
        budget::EditorProbe::setChanged(e, true);
        e.BtnSave->setEnabled(true);

        // An empty list of combinations gives the first refusal.
        e.FVDetail = std::make_shared<foundation::ObjectList>();
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u);
        EXPECT_EQ(tk.messages()[0].text, "不能保存当前数据，必需输入科目下设核算项目数据!");

        // Two combinations of one item each, item class 2 with item IDs 20 and 21, for rows 1 and
        // 2.
        for (int i = 0; i < 2; ++i) {
            auto combination = std::make_shared<foundation::ObjectList>();
            auto item = std::make_shared<foundation::KeyDict>();
            item->set(budget::field::kItemClassID, std::int32_t{2});
            item->set(budget::field::kItemID, std::int32_t{20 + i});
            combination->add(automation::Variant(item));
            e.FVDetail->add(automation::Variant(combination));
        }
        // Row 3 has no combination of its own, so the refusal names row 3 and no record reaches
        // the service.
        e.vaSp2->setActiveCell(1, 3);
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 2u);
        EXPECT_EQ(tk.messages()[1].text, "不能保存当前数据，必需输入当前行[第3行 ]的所有下设核算项目明细数据!");
        EXPECT_TRUE(e.budgetChanged()) << "nothing was saved";
        EXPECT_TRUE(e.BtnSave->enabled());
        EXPECT_TRUE(RecordingUpdate::records().empty());

        e.vaSp2->setActiveCell(1, 2);
        e.BtnSave->click();
        ASSERT_EQ(RecordingUpdate::records().size(), 1u);
        const auto& sent = RecordingUpdate::records()[0];
        // Row 2 picks the second combination, whose item ID is 21 (20 + 1); it must appear exactly
        // once.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "/Items/2 Long 21"), 1) << "the active row's combination";
        EXPECT_FALSE(e.budgetChanged());
        w.closeBox();
    });
    host::registerHostServices();
}

// The foreign-currency budget of a typical request, from LoadBudget to the stored figures.
TEST_F(EditorTest, ATypicalForeignCurrencyRequestEndToEnd)
{
    open("1002.02", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        EXPECT_EQ(e.currencyId(), 2);
        EXPECT_DOUBLE_EQ(e.currencyRate(), 7.1);
        // In the foreign currency all 44 columns are shown, and only those from the first budget
        // column on accept entry.
        for (int col = 1; col <= 44; ++col) {
            EXPECT_FALSE(e.vaSp1->columnHidden(col)) << col;
            EXPECT_EQ(e.vaSp1->canEnter(col, 10), col >= budget::FirstBudgetColumn) << col;
        }
        e.vaSp1->typeIntoCell(col::HighestDebit.original, 10, "100", Confirm::Tab);
        EXPECT_EQ(e.vaSp1->number(col::HighestDebit.local, 10), 710.0);
        EXPECT_TRUE(e.budgetChanged());
        e.BtnSave->click();
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_TRUE(tk.messages().empty());
        // After the save, Exit finds nothing unsaved and closes without a question.
        e.btnExit->click();
        EXPECT_FALSE(w.isLoaded()) << "nothing left to ask";
    });
    auto& ledger = *host::ledger();
    const auto figures = ledger.figures(ledger.accountByNumber("1002.02")->id, 2);
    // 100 in the original currency is stored as 10000, and its local amount at 7.1 as 71000.
    EXPECT_EQ(figures.at(17, 10).original, 10000);
    EXPECT_EQ(figures.at(17, 10).local, 71000);
}

}  // namespace

namespace {

// A colleague's client of the same ledger: another connection, another user.
struct Colleague {
    // A second connection to the same ledger file, so its saves move the revision under the
    // editor's reading.
    std::unique_ptr<store::Ledger> ledger;
    int office = 0;

    // Adds the user "lisi" with the right to maintain budgets and gives the connection its own
    // client name, so the ledger records the saves as another user's.
    explicit Colleague(const std::string& url) : ledger(store::openLedger(url))
    {
        ledger->write([](store::Writer& w) { w.grantRight(w.addUser("lisi"), store::kRightMaintainBudgets); });
        ledger->setClient("lisi's client");
        office = ledger->accountByNumber("6602.03")->id;
    }

    // Saves the office account's highest balance of every period, over what
    // it reads just before.
    void saveHighestBalance(const std::string& figure)
    {
        store::KeyRecord k;
        k.FAccountID = office;
        k.FCurrencyID = store::kLocalCurrency;
        // The revision is read just before saving, so this save never counts as a conflict of its
        // own.
        k.FRevision = ledger->figures(k).revision;
        for (int p = 1; p <= 12; ++p) {
            store::PeriodRecord r;
            r.FPeriod = p;
            // Every limit is set to "0" first, so a colleague's save also replaces the editor's
            // other limits with zeros; only the highest balance gets the figure, in both original
            // and local fields.
            for (const auto& field : store::kPeriodFields)
                field.of(r) = "0";
            r.original[store::Limit::Budget] = r.local[store::Limit::Budget] = figure;
            k.FBudgetFor.push_back(r);
        }
        ledger->saveBudget("lisi", k);
    }
};

// A user without the right to maintain budgets is told so at opening, and
// nothing that changes a budget is offered: not the cells, the compile, the
// item buttons or the row tools. The note stays as the user moves about.
TEST_F(EditorTest, AUserWithoutTheBudgetRightIsToldAtOpeningAndGetsNoWayToChangeThem)
{
    struct Case {
        const char* language;
        const char* note;
    };
    // Run once per language; the language objects are released before each sign-on so the note
    // appears in that language.
    for (const Case c :
         {Case{"CHS", "您可以查看但不能修改预算。"}, Case{"EN", "You may view but not change budgets."}}) {
        budget::ReleaseLangObjects();
        // Signs on as "clerk", a user who, by the expected note, lacks the budget right.
        signOn(c.language, "clerk");
        open("6602.02", [&](forms::Window& w) {
            FrmBudget& e = editorOf(w);
            EXPECT_EQ(e.LBMsg->caption(), c.note);
            // Switching to item mode must not open the grid for entry either.
            e.chkItem->click();
            EXPECT_EQ(e.vaSp1->operationMode(), forms::OperationMode::ReadOnly) << c.language;
            // typeIntoCell reports false because the read-only grid takes no entry.
            EXPECT_FALSE(e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "5", Confirm::Enter));
            EXPECT_FALSE(e.cmdAb->enabled());
            EXPECT_FALSE(e.BtnItemAdd->enabled());
            EXPECT_FALSE(e.BtnItemDel->enabled());
            // Tool 1 of the row pop-up band must stay disabled too.
            EXPECT_FALSE(e.Bar->band(FrmBudget::PopRow)->tool(1).enabled());
            e.vaSp1->click(col::HighestBalance.original, 3);
            e.vaSp1->click(col::HighestDebit.original, 4);
            EXPECT_EQ(e.LBMsg->caption(), c.note) << "moving about keeps the note";
            // A round trip of the currency choice rebuilds the view; the item buttons must stay
            // disabled after it.
            e.Combcy->choose(1);
            e.Combcy->choose(0);
            EXPECT_FALSE(e.BtnItemAdd->enabled()) << "a currency switch does not offer them again";
            EXPECT_TRUE(tk.messages().empty()) << tk.messages().front().text;
            w.closeBox();
        });
    }
}

}  // namespace

// The editor read the budget, then a colleague saved it: the editor's save is
// refused with the colleague's name and time, the colleague's figures that
// differ from the edits under the details, and nothing is written. Cancel
// (and Esc) keeps the edits; "read again" drops them for the colleague's
// figures, after which a save goes through.
TEST_F(EditorTest, ASaveOverAColleaguesSaveIsRefusedAndOffersToReadAgain)
{
    // The buttons' indices in the question, in the order the ledger's conflict question lists
    // them.
    enum { ReadAgain, Overwrite, Cancel };
    Colleague colleague((m_directory / "ledger.sqlite").string());
    // POSIX zone "XST-8" is eight hours east of UTC; fixing it makes the expected local time
    // independent of the machine running the test.
    const LocalTimeZone eastOfUtc("XST-8");
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "111", Confirm::Enter);
        // Saved after the editor read the budget, so the editor's revision is now out of date.
        colleague.saveHighestBalance("222");
        const auto saved = host::ledger()->budgetRevision([&] {
            store::KeyRecord k;
            k.FAccountID = colleague.office;
            k.FCurrencyID = store::kLocalCurrency;
            return k;
        }());
        // The colleague's time as a person here reads it: eight hours east
        // of the ledger's UTC, to the minute.
        const int utcHour = std::stoi(saved.savedAt.substr(11, 2));
        char hourMinute[8];
        std::snprintf(hourMinute, sizeof hourMinute, "%02d:%s", (utcHour + 8) % 24,
                      saved.savedAt.substr(14, 2).c_str());

        // -1 stands for Esc; both answers must end with the Cancel choice recorded and the edits
        // kept.
        for (const int escOrCancel : {-1, int{Cancel}}) {
            tk.chooseNext(escOrCancel);
            e.BtnSave->click();
            const auto& asked = tk.messages().back();
            EXPECT_TRUE(asked.question);
            EXPECT_EQ(asked.text.substr(0, asked.text.find(" 于 ")), "此预算在读取后已由 lisi") << asked.text;
            EXPECT_NE(asked.text.find(std::string(" ") + hourMinute + " 保存，您的修改没有保存。"), std::string::npos)
                << asked.text;
            // The time is shown in local time, without the UTC label.
            EXPECT_EQ(asked.text.find("UTC"), std::string::npos) << asked.text;
            EXPECT_EQ(asked.buttons, (std::vector<std::string>{"重新读取", "覆盖保存", "取消"}));
            EXPECT_EQ(asked.chosen, Cancel);
            // Period 1 differs (222 against the 111 typed), the other eleven
            // periods by the colleague's 222 against the 0 shown.
            EXPECT_EQ(asked.details.rfind("lisi 保存的数据与您的修改不同之处：\n", 0), 0u) << asked.details;
            EXPECT_NE(asked.details.find("第1期“本年最高预算余额”：lisi 保存的是 222.00，您的是 111.00。\n"),
                      std::string::npos)
                << asked.details;
            EXPECT_NE(asked.details.find("第2期“本年最低预算余额”：lisi 保存的是 0.00，您的是 11,400.00。\n"),
                      std::string::npos)
                << "the colleague saved no lowest limits: " << asked.details;
            // Forty differences are listed, the rest counted.
            EXPECT_EQ(std::count(asked.details.begin(), asked.details.end(), '\n'), 42) << asked.details;
            EXPECT_NE(asked.details.find("\n另有 56 处不同。"), std::string::npos) << asked.details;
            EXPECT_TRUE(e.budgetChanged()) << "cancelled, the edits stay";
            EXPECT_TRUE(e.BtnSave->enabled());
            EXPECT_EQ(e.vaSp1->value(col::HighestBalance.original, 1), "111");
            EXPECT_EQ(storedBudgets("6602.03", 1).at(1).original[0], 22200) << "nothing was written";
        }
        ASSERT_EQ(tk.messages().size(), 2u);

        // Read again drops the edits for the colleague's figures; it still counts as one more
        // refused save, hence three messages.
        tk.chooseNext(ReadAgain);
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 3u) << "a save of the same edits is refused again";
        EXPECT_FALSE(e.budgetChanged()) << "read again, the edits are dropped";
        EXPECT_FALSE(e.BtnSave->enabled());
        EXPECT_EQ(e.vaSp1->value(col::HighestBalance.original, 1), "222");

        // This save is over the revision just read, so it asks nothing.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "333", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_EQ(tk.messages().size(), 3u) << "the save over what was read again goes through";
        EXPECT_FALSE(e.budgetChanged());
        // A second save from the same window follows its own first.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 3, "444", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_EQ(tk.messages().size(), 3u);
        w.closeBox();
    });
    const auto stored = storedBudgets("6602.03", 1);
    EXPECT_EQ(stored.at(1).original[0], 22200);
    EXPECT_EQ(stored.at(2).original[0], 33300);
    EXPECT_EQ(stored.at(3).original[0], 44400);
    // The colleague's connection reads the history the editor's saves left on the shared ledger
    // file.
    const auto history = colleague.ledger->budgetHistory({colleague.office, 0, {}});
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history.back().saved.savedBy, "manager");
    EXPECT_EQ(history.back().period, 3);
    // Read again then save never replaces an unread revision, so every entry has 0 in overwrote.
    for (const auto& entry : history)
        EXPECT_EQ(entry.saved.overwrote, 0) << "no save here replaced one unread";
}

// Told that a colleague saved after the budget was read, the user keeps the
// edits and saves them over the colleague's save: the edits are stored, and
// the history names the revision they replaced unread.
TEST_F(EditorTest, SavingOverAColleaguesSaveIsAnOverwriteTheHistoryRecords)
{
    enum { ReadAgain, Overwrite, Cancel };
    Colleague colleague((m_directory / "ledger.sqlite").string());
    // Filled inside the window with the revision of the colleague's last save, to check the
    // overwrite's history entry afterwards.
    std::int64_t colleagues = 0;
    open("6602.03", [&](forms::Window& w) {
        FrmBudget& e = editorOf(w);
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 1, "111", Confirm::Enter);
        colleague.saveHighestBalance("222");
        // Two saves, so the editor's read revision is not the one just before; the history must
        // name the latest one.
        colleague.saveHighestBalance("225");
        colleagues = colleague.ledger->budgetHistory({colleague.office, 0, {}}).back().saved.revision;

        // Choosing Overwrite saves the edits over the colleague's: that save gets revision
        // colleagues + 1.
        tk.chooseNext(Overwrite);
        e.BtnSave->click();
        ASSERT_EQ(tk.messages().size(), 1u) << "one question, then the save goes through";
        EXPECT_FALSE(e.budgetChanged());
        EXPECT_FALSE(e.BtnSave->enabled());
        // The message line must end with the new revision, one after the colleague's.
        EXPECT_EQ(e.LBMsg->caption().find("修订号 " + std::to_string(colleagues + 1) + "。"),
                  e.LBMsg->caption().size() - std::string("修订号 " + std::to_string(colleagues + 1) + "。").size())
            << e.LBMsg->caption();
        // The next save follows the overwrite as an ordinary one.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 2, "112", Confirm::Enter);
        // The following save is an ordinary one: no question, no new message.
        e.BtnSave->click();
        EXPECT_EQ(tk.messages().size(), 1u);
        w.closeBox();
    });
    const auto stored = storedBudgets("6602.03", 1);
    EXPECT_EQ(stored.at(1).original[0], 11100);
    EXPECT_EQ(stored.at(2).original[0], 11200);
    const auto history = colleague.ledger->budgetHistory({colleague.office, 0, {}});
    // Each revision maps to the set of overwrote values its history entries carry.
    std::map<std::int64_t, std::set<std::int64_t>> overwroteByRevision;
    for (const auto& entry : history)
        overwroteByRevision[entry.saved.revision].insert(entry.saved.overwrote);
    EXPECT_EQ(overwroteByRevision[colleagues], std::set<std::int64_t>{0}) << "the colleague read what was replaced";
    // Only the overwrite records the revision it replaced unread; the colleague's save and the
    // following save record 0.
    EXPECT_EQ(overwroteByRevision[colleagues + 1], std::set<std::int64_t>{colleagues});
    EXPECT_EQ(overwroteByRevision[colleagues + 2], std::set<std::int64_t>{0});
}

namespace {

// A save the ledger refuses says first what is wrong: the period, the
// measure and the rule, with the figures as the grid shows them. The
// service's number stays under the details; in a Chinese session no English
// words of the service and in no language the right's number reach the
// person.
struct RefusedSaveCase {
    const char* language;
    // When false, period 4's local lowest balance of 26000 exceeds its local highest of 5763.42,
    // so the ledger refuses the limits instead.
    bool rightTaken;  // else the limits of period 4 break a rule
    // The first line of the message as the person sees it, in the session's language.
    const char* firstLine;
    // Texts that must appear somewhere in the message.
    std::vector<const char*> inDetails;
    // Texts that must not appear anywhere in the message.
    std::vector<const char*> nowhere;
};

// One editor test per RefusedSaveCase.
class RefusedSaveTest : public EditorTest, public ::testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(RefusedSaveTest, SaysWhyInItsFirstSentence)
{
    const RefusedSaveCase& c = GetParam();
    signOn(c.language);
    // Period count before the test, so that the end can show nothing was written.
    const auto before = storedBudgets("1002.02", 2);
    open("1002.02", [&](forms::Window& w) {  // a foreign currency: the local twins are typed by hand
        FrmBudget& e = editorOf(w);
        // Taken after opening, so the edits below still go in and the save meets the right
        // refusal.
        if (c.rightTaken)
            takeBudgetRight();
        // Original figures that satisfy the rule (9000 above 3000); only the hand-typed local
        // twins break it.
        e.vaSp1->typeIntoCell(col::HighestBalance.original, 4, "9000", Confirm::Tab);
        e.vaSp1->typeIntoCell(col::LowestBalance.original, 4, "3000", Confirm::Tab);
        e.vaSp1->typeIntoCell(col::HighestBalance.local, 4, "5763.42", Confirm::Tab);
        e.vaSp1->typeIntoCell(col::LowestBalance.local, 4, "26000", Confirm::Enter);
        e.BtnSave->click();
        EXPECT_TRUE(e.budgetChanged()) << "the edits stay for a correction";
        ASSERT_EQ(tk.messages().size(), 1u);
        const std::string& text = tk.messages()[0].text;
        EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << text;
        for (const char* part : c.inDetails)
            EXPECT_NE(text.find(part), std::string::npos) << "lacks \"" << part << "\" in " << text;
        for (const char* part : c.nowhere)
            EXPECT_EQ(text.find(part), std::string::npos) << "shows \"" << part << "\" in " << text;
        // No discards the edits on close, so the refusal alone decides what is stored.
        tk.answerNextQuestion(forms::Answer::No);
        w.closeBox();
    });
    EXPECT_EQ(storedBudgets("1002.02", 2).size(), before.size()) << "nothing was written";
}

// Four cases: each language with a limit refusal and with a right refusal. In the limit cases the
// raw "26000" must not appear, so the figure is shown with separators and two decimals; the
// service's error number stays in the details.
INSTANTIATE_TEST_SUITE_P(
    BothLanguages, RefusedSaveTest,
    ::testing::Values(
        RefusedSaveCase{"CHS",
                        false,
                        "第4期：本位币最低余额 26,000.00 高于本位币最高余额 5,763.42。",
                        {"错误 ", "0x800403EA"},
                        {"exceeds", "period", "Error", "26000"}},
        RefusedSaveCase{"EN",
                        false,
                        "Period 4, lowest balance in local currency 26,000.00 is above the highest 5,763.42.",
                        {"Error ", "0x800403EA", "exceeds the highest balance 5763.42 (local currency)"},
                        {"错误", "本位币"}},
        RefusedSaveCase{"CHS",
                        true,
                        "您不能修改预算（权限：维护科目预算）。",
                        {"用户“manager”没有“维护科目预算”的权限"},
                        {"67108864", "lacks", "Error"}},
        RefusedSaveCase{"EN",
                        true,
                        "You may not change budgets (right: maintain account budgets).",
                        {"User \"manager\" lacks the right to maintain account budgets"},
                        {"67108864", "用户"}}),
    [](const auto& p) { return std::string(p.param.language) + (p.param.rightTaken ? "_Right" : "_Limits"); });

}  // namespace
