/*
 * Fills an empty ledger through a Writer with the same demo data on every run. DemoBuilder::build
 * refuses a ledger that already holds currencies or accounts, sets the fiscal year, then adds
 * currencies, items, accounts, postings, budgets, users and the standard profiles in that order.
 * Each step keeps the ids the writer returns in members that later steps use. Amounts come from a
 * fixed-seed Sequence, and each local amount is derived exactly from the original one by
 * whole-number rates.
 */
#include "store/DemoLedger.h"

#include "store/Profiles.h"

#include <map>
#include <string>

namespace store {

namespace {

// A fixed-seed generator of its own, so that the demo is the same on every
// platform and library.
class Sequence final {
public:
    // The state advances once per between() call, so each value depends on how many draws came
    // before it.
    explicit Sequence(std::uint64_t seed) : m_state(seed) {}
    // A whole number in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        // One 64-bit linear congruential step; unsigned arithmetic wraps modulo 2^64, so the
        // overflow is defined. The top 31 bits are reduced into the span: for between(0, 30000)
        // the span is 30001 and the result is low plus the remainder. Requires low <= high.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<std::int64_t>((m_state >> 33) % span);
    }

private:
    std::uint64_t m_state;
};

// a / b rounded to the nearest whole number, halves away from zero.
Cents roundedDivision(Cents a, Cents b)
{
    // Division truncates toward zero and r takes a's sign; b must be positive. 7/2 gives q 3, r 1,
    // 2 >= 2, so 4; -7/2 gives -4; 5/20 gives r 5, 10 < 20, so 0.
    const Cents q = a / b;
    const Cents r = a % b;
    if (2 * (r < 0 ? -r : r) >= b)
        return q + (a < 0 ? -1 : 1);
    return q;
}

// An exchange rate as a fraction of whole numbers, so local amounts are computed in Cents without
// floating point: the dollar's 7.1 is 71/10.
struct Rate {
    Cents times;  // local = original * times / per
    Cents per;
};

class DemoBuilder final {
public:
    DemoBuilder(Ledger& ledger, Writer& w, const DemoOptions& o) : m_ledger(ledger), m_w(w), m_o(o) {}

    void build()
    {
        // Only currencies and accounts are checked; items or users already present do not stop the
        // build.
        if (!m_ledger.currencies().empty() || !m_ledger.accounts().empty())
            throw StoreError(ErrorKind::Invalid, "the demo ledger needs an empty ledger");
        m_w.setFiscal({m_o.currentYear, m_o.periodCount});
        // Order matters: local() needs the m_rates filled by currencies(), and postings and
        // budgets use the item and account ids recorded by items() and accounts().
        currencies();
        items();
        accounts();
        postings();
        budgets();
        users();
        for (const auto& profile : standardProfiles(m_o.periodCount))
            m_w.addProfile(profile);
    }

private:
    void currencies()
    {
        m_w.addCurrency({kLocalCurrency, "RMB", "人民币", "*", 1.0});
        m_w.addCurrency({demo::kUsd, "USD", "美元", "*", 7.1});
        m_w.addCurrency({demo::kJpy, "JPY", "日元", "/", 20.0});
        // For the yen, 2500 cents become 2500 * 1 / 20 = 125 local cents; for the dollar, 100
        // cents become 100 * 71 / 10 = 710.
        m_rates[kLocalCurrency] = {1, 1};
        m_rates[demo::kUsd] = {71, 10};
        m_rates[demo::kJpy] = {1, 20};
    }

    // Records each customer's id by number so later calls can name it as parent; m_customers.at
    // throws std::out_of_range when the parent was not added first.
    int customer(const std::string& number, const std::string& name, bool detail = true, const std::string& parent = {})
    {
        const int id = m_w.addItem({kClassCustomer, number, name, detail, parent.empty() ? 0 : m_customers.at(parent)});
        m_customers[number] = id;
        return id;
    }

    void items()
    {
        customer("01", "华东区客户", false);
        m_cust1 = customer("01.001", "上海明达贸易有限公司", true, "01");
        m_cust2 = customer("01.002", "杭州恒信科技有限公司", true, "01");
        customer("02", "华北区客户", false);
        m_cust3 = customer("02.001", "北京远航物流有限公司", true, "02");
        m_cust4 = customer("03", "广州南方电器有限公司");

        m_deptOffice = m_w.addItem({kClassDepartment, "01", "总经办", true, 0});
        m_deptFinance = m_w.addItem({kClassDepartment, "02", "财务部", true, 0});
        const int sales = m_w.addItem({kClassDepartment, "03", "销售部", false, 0});
        m_deptSales1 = m_w.addItem({kClassDepartment, "03.01", "销售一部", true, sales});
        m_deptSales2 = m_w.addItem({kClassDepartment, "03.02", "销售二部", true, sales});

        m_emp1 = m_w.addItem({kClassEmployee, "001", "张伟", true, 0});
        m_emp2 = m_w.addItem({kClassEmployee, "002", "王芳", true, 0});
        m_emp3 = m_w.addItem({kClassEmployee, "003", "李娜", true, 0});
        m_emp4 = m_w.addItem({kClassEmployee, "004", "刘洋", true, 0});
    }

    int account(const std::string& number, const std::string& name, int parent, bool detail, int currency,
                std::vector<int> classes = {})
    {
        return m_w.addAccount({number, name, parent, detail, currency, std::move(classes)});
    }

    void accounts()
    {
        // Detail false makes a summary account that others name as parent; 1002 and 1122 take
        // kAllCurrencies, the rest one currency each.
        m_cash = account("1001", "库存现金", 0, true, kLocalCurrency);
        const int bank = account("1002", "银行存款", 0, false, kAllCurrencies);
        m_bankRmb = account("1002.01", "工商银行人民币户", bank, true, kLocalCurrency);
        m_bankUsd = account("1002.02", "中国银行美元户", bank, true, demo::kUsd);
        m_bankJpy = account("1002.03", "中国银行日元户", bank, true, demo::kJpy);
        m_receivable = account("1122", "应收账款", 0, true, kAllCurrencies, {kClassCustomer});
        m_revenue = account("6001", "主营业务收入", 0, true, kLocalCurrency, {kClassCustomer, kClassDepartment});
        const int admin = account("6602", "管理费用", 0, false, kLocalCurrency);
        m_wages = account("6602.01", "工资", admin, true, kLocalCurrency, {kClassDepartment});
        m_travel = account("6602.02", "差旅费", admin, true, kLocalCurrency,
                           {kClassDepartment, kClassEmployee, kClassCustomer});
        m_office = account("6602.03", "办公费", admin, true, kLocalCurrency);
    }

    // m_rates.at throws for a currency without a rate. Example: -15 yen cents give -15 / 20, r
    // -15, 30 >= 20, so -1.
    Cents local(int currency, Cents amount) const
    {
        const Rate r = m_rates.at(currency);
        return roundedDivision(amount * r.times, r.per);
    }

    void post(int year, int period, int account, int currency, Side side, Cents amount,
              std::vector<ItemPair> pairs = {})
    {
        m_w.addPosting({year, period, account, currency, side, amount, local(currency, amount), std::move(pairs)});
    }

    // One period's pattern: what a small trading company books in a month.
    void period(int year, int p)
    {
        const int Y = year;
        // Each draw advances the shared sequence, so adding, removing or reordering a post changes
        // every amount drawn after it.
        post(Y, p, m_cash, 1, Side::Debit, m_seq.between(50000, 800000));
        post(Y, p, m_cash, 1, Side::Credit, m_seq.between(40000, 700000));
        post(Y, p, m_bankRmb, 1, Side::Debit, m_seq.between(5000000, 30000000));
        post(Y, p, m_bankRmb, 1, Side::Debit, m_seq.between(1000000, 9000000));
        post(Y, p, m_bankRmb, 1, Side::Credit, m_seq.between(4000000, 25000000));
        post(Y, p, m_bankUsd, demo::kUsd, Side::Debit, m_seq.between(100000, 2000000));
        post(Y, p, m_bankUsd, demo::kUsd, Side::Credit, m_seq.between(100000, 1500000));
        post(Y, p, m_bankJpy, demo::kJpy, Side::Debit, m_seq.between(10000000, 90000000));
        post(Y, p, m_bankJpy, demo::kJpy, Side::Credit, m_seq.between(5000000, 80000000));

        // Receivables in three currencies; a negative credit now and then is a
        // reversal.
        const int customers[] = {m_cust1, m_cust2, m_cust3, m_cust4};
        const int currencies[] = {1, demo::kUsd, demo::kJpy, 1};
        for (int k = 0; k < 4; ++k) {
            // Rotates each customer's currency by period: in period 1 customer 0 takes
            // currencies[1], the dollar, and customer 3 takes currencies[0].
            const int c = currencies[(k + p) % 4];
            const std::vector<ItemPair> who{{kClassCustomer, customers[k]}};
            post(Y, p, m_receivable, c, Side::Debit, m_seq.between(200000, 5000000), who);
            post(Y, p, m_receivable, c, Side::Credit, m_seq.between(-50000, 4000000), who);
        }

        const int salesDepts[] = {m_deptSales1, m_deptSales2};
        // Customers 0 and 2 book revenue in the first sales department, 1 and 3 in the second.
        for (int k = 0; k < 4; ++k)
            post(Y, p, m_revenue, 1, Side::Credit, m_seq.between(1000000, 20000000),
                 {{kClassCustomer, customers[k]}, {kClassDepartment, salesDepts[k % 2]}});

        for (const int dept : {m_deptOffice, m_deptFinance, m_deptSales1, m_deptSales2})
            post(Y, p, m_wages, 1, Side::Debit, m_seq.between(3000000, 9000000), {{kClassDepartment, dept}});

        // Item classes given out of class order on purpose: a combination is
        // the same whatever the order of its pairs.
        const std::vector<std::vector<ItemPair>> trips = {
            {{kClassEmployee, m_emp1}, {kClassDepartment, m_deptSales1}, {kClassCustomer, m_cust1}},
            {{kClassDepartment, m_deptSales1}, {kClassEmployee, m_emp2}, {kClassCustomer, m_cust3}},
            {{kClassDepartment, m_deptSales2}, {kClassEmployee, m_emp3}, {kClassCustomer, m_cust4}},
            {{kClassDepartment, m_deptOffice}, {kClassEmployee, m_emp4}, {kClassCustomer, m_cust2}},
        };
        // Skips a trip where p + k is a multiple of 3: in period 1 trip 2, in period 3 trips 0 and
        // 3.
        for (std::size_t k = 0; k < trips.size(); ++k)
            if ((p + static_cast<int>(k)) % 3 != 0)
                post(Y, p, m_travel, 1, Side::Debit, m_seq.between(50000, 1500000), trips[k]);
        // Posted every period on the first trip's combination, even where its debit was skipped;
        // the draw may be 0.
        post(Y, p, m_travel, 1, Side::Credit, m_seq.between(0, 30000), trips[0]);

        post(Y, p, m_office, 1, Side::Debit, m_seq.between(20000, 600000));
        post(Y, p, m_office, 1, Side::Debit, m_seq.between(20000, 300000));
    }

    void postings()
    {
        const int lastYear = m_o.currentYear - 1;
        // Opening balances of the ledger's first year.
        post(lastYear, 0, m_cash, 1, Side::Debit, 1250000);
        post(lastYear, 0, m_bankRmb, 1, Side::Debit, 386054217);
        post(lastYear, 0, m_bankUsd, demo::kUsd, Side::Debit, 5230000);
        post(lastYear, 0, m_bankJpy, demo::kJpy, Side::Debit, 800000000);
        post(lastYear, 0, m_receivable, 1, Side::Debit, 2360000, {{kClassCustomer, m_cust1}});
        post(lastYear, 0, m_receivable, demo::kUsd, Side::Debit, 1800000, {{kClassCustomer, m_cust3}});

        // Each repeat runs the whole pattern again with fresh draws; postingsScale 0 or less
        // leaves only the opening balances. postedPeriods is capped by periodCount: 8 with 12
        // posts periods 1 to 8 of this year.
        for (int repeat = 0; repeat < m_o.postingsScale; ++repeat) {
            for (int p = 1; p <= m_o.periodCount; ++p)
                period(lastYear, p);
            for (int p = 1; p <= m_o.postedPeriods && p <= m_o.periodCount; ++p)
                period(m_o.currentYear, p);
        }
    }

    // Limits in the order of Limit, scaled from one base figure.
    Limits limits(Cents base) const
    {
        // Integer division truncates: base 500000 gives 6000000, 1000000, 1500000, 1500000,
        // 500000, 25000, 500000, 25000.
        return {base * 12, base * 2, base * 3, base * 3, base, base / 20, base, base / 20};
    }

    void budget(int year, int period, int account, int currency, Cents base, std::vector<ItemPair> pairs = {})
    {
        StoredBudget b;
        b.year = year;
        b.period = period;
        b.accountId = account;
        b.currencyId = currency;
        b.items = std::move(pairs);
        b.original = limits(base);
        // Each local limit is converted like a posting amount, so with rate 1/1 both arrays hold
        // the same values.
        for (std::size_t k = 0; k < kLimitCount; ++k)
            b.local[k] = local(currency, b.original[k]);
        m_w.putBudget(b);
    }

    void budgets()
    {
        const int lastYear = m_o.currentYear - 1;
        const int thisYear = m_o.currentYear;
        for (int p = 1; p <= m_o.periodCount; ++p) {
            budget(lastYear, p, m_office, 1, 500000 + 10000 * p);
            budget(lastYear, p, m_bankUsd, demo::kUsd, 1500000);
            budget(lastYear, p, m_bankJpy, demo::kJpy, 90000000);
            budget(lastYear, p, m_receivable, 1, 3000000, {{kClassCustomer, m_cust1}});
            budget(lastYear, p, m_receivable, demo::kUsd, 800000, {{kClassCustomer, m_cust3}});
            for (const int dept : {m_deptOffice, m_deptFinance, m_deptSales1, m_deptSales2})
                budget(lastYear, p, m_wages, 1, 8000000 + 100000 * dept, {{kClassDepartment, dept}});
            budget(lastYear, p, m_travel, 1, 1200000,
                   {{kClassDepartment, m_deptSales1}, {kClassEmployee, m_emp1}, {kClassCustomer, m_cust1}});

            budget(thisYear, p, m_office, 1, 550000 + 10000 * p);
            // This year only some budgets exist: wages and one receivable for periods 1 to 6, the
            // others for periods 1 to 3.
            if (p <= 6) {
                budget(thisYear, p, m_wages, 1, 8500000, {{kClassDepartment, m_deptOffice}});
                budget(thisYear, p, m_receivable, 1, 3200000, {{kClassCustomer, m_cust1}});
            }
            if (p <= 3) {
                budget(thisYear, p, m_bankUsd, demo::kUsd, 1600000);
                budget(thisYear, p, m_receivable, demo::kUsd, 850000, {{kClassCustomer, m_cust3}});
                budget(thisYear, p, m_travel, 1, 1300000,
                       {{kClassDepartment, m_deptSales1}, {kClassEmployee, m_emp1}, {kClassCustomer, m_cust1}});
                budget(thisYear, p, m_travel, 1, 900000,
                       {{kClassDepartment, m_deptSales2}, {kClassEmployee, m_emp3}, {kClassCustomer, m_cust4}});
            }
        }
    }

    void users()
    {
        // addUser returns the id that grantRight takes; the manager gets two rights, the clerk and
        // director one each.
        const int manager = m_w.addUser(demo::kManager);
        m_w.grantRight(manager, kRightMaintainBudgets);
        m_w.grantRight(manager, kRightManageUsers);
        m_w.grantRight(m_w.addUser(demo::kClerk), kRightPost);
        m_w.grantRight(m_w.addUser(demo::kDirector), kRightApproveBudgets);
    }

    Ledger& m_ledger;
    Writer& m_w;
    DemoOptions m_o;
    Sequence m_seq{20250101};
    std::map<int, Rate> m_rates;
    std::map<std::string, int> m_customers;
    // Ids from the writer, 0 until items() and accounts() set them.
    int m_cust1 = 0, m_cust2 = 0, m_cust3 = 0, m_cust4 = 0;
    int m_deptOffice = 0, m_deptFinance = 0, m_deptSales1 = 0, m_deptSales2 = 0;
    int m_emp1 = 0, m_emp2 = 0, m_emp3 = 0, m_emp4 = 0;
    int m_cash = 0, m_bankRmb = 0, m_bankUsd = 0, m_bankJpy = 0, m_receivable = 0, m_revenue = 0;
    int m_wages = 0, m_travel = 0, m_office = 0;
};

}  // namespace

void fillDemoLedger(Ledger& ledger, Writer& writer, const DemoOptions& options)
{
    DemoBuilder(ledger, writer, options).build();
}

void buildDemoLedger(Ledger& ledger, const DemoOptions& options)
{
    ledger.write([&](Writer& writer) { fillDemoLedger(ledger, writer, options); });
}

}  // namespace store
