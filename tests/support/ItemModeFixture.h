#pragma once

// The editor in accounting-item mode; the tests save and delete
// combinations in the demo ledger that each of them owns. Account 6602.02
// carries departments, employees and customers (in that order) and holds two
// combinations for periods 1 to 3 of this year:
//   row 1: 销售一部 (03.01), 张伟 (001), 上海明达贸易有限公司 (01.001),
//          highest balance 156,000.00 a period;
//   row 2: 销售二部 (03.02), 李娜 (003), 广州南方电器有限公司 (03),
//          highest balance 108,000.00 a period.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/EditorFixture.h"
#include "store/Types.h"

class ItemModeTest : public EditorTest {
protected:
    static constexpr const char* Travel = "6602.02";

    // Ticks the check box as a person does.
    static void itemMode(budget::FrmBudget& e)
    {
        if (e.chkItem->value() != forms::CheckBox::Checked)
            e.chkItem->click();
    }

    // The item names of a row of the item grid, in class-column order.
    static std::vector<std::string> rowNames(const budget::FrmBudget& e, int row)
    {
        std::vector<std::string> out;
        for (int c = 1; c <= e.vaSp2->maxCols() / 2; ++c)
            out.push_back(e.vaSp2->text(c, row));
        return out;
    }

    static int itemId(const std::string& number, int classId)
    {
        return host::ledger()->itemByNumber(classId, number)->id;
    }

    // The stored combinations of this year of an account in the local
    // currency, each as its set of item ids, with the periods that hold a
    // budget and the highest balance (original, cents) of period 1.
    struct Stored {
        std::set<int> periods;
        store::Cents highest1 = 0;
        bool operator==(const Stored&) const = default;
    };
    static std::map<std::set<int>, Stored> storedCombinations(const std::string& account)
    {
        auto& ledger = *host::ledger();
        const int id = ledger.accountByNumber(account)->id;
        const int year = ledger.fiscal().currentYear;
        std::map<std::set<int>, Stored> out;
        for (const auto& b : ledger.budgets()) {
            if (b.accountId != id || b.currencyId != 1 || b.year != year || b.items.empty())
                continue;
            std::set<int> items;
            for (const auto& p : b.items)
                items.insert(p.itemId);
            Stored& s = out[items];
            s.periods.insert(b.period);
            if (b.period == 1)
                s.highest1 = b.original[0];
        }
        return out;
    }

    std::set<int> rowA() const
    {
        return {itemId("03.01", store::kClassDepartment), itemId("001", store::kClassEmployee),
                itemId("01.001", store::kClassCustomer)};
    }
    std::set<int> rowB() const
    {
        return {itemId("03.02", store::kClassDepartment), itemId("003", store::kClassEmployee),
                itemId("03", store::kClassCustomer)};
    }
};
