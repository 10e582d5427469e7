#pragma once

#include "store/Connection.h"
#include "store/Ledger.h"

#include <map>
#include <memory>

namespace store::detail {

// The ledger over any SQL connection: every query is written once, with "?"
// parameters, in SQL that SQLite and PostgreSQL both accept. The two
// databases differ only in their connection and in the few places asked of
// dialect().
class SqlLedger : public Ledger {
public:
    std::string backend() const override;
    std::string displayUrl() const override { return m_displayUrl; }

    Fiscal fiscal() override;
    std::vector<Currency> currencies() override;
    std::optional<Currency> currency(int id) override;
    std::vector<ItemClass> itemClasses() override;
    std::optional<ItemClass> itemClass(int id) override;
    std::vector<Item> items(int classId) override;
    std::optional<Item> item(int id) override;
    std::optional<Item> itemByNumber(int classId, std::string_view number) override;
    std::vector<Account> accounts() override;
    std::optional<Account> account(int id) override;
    std::optional<Account> accountByNumber(std::string_view number) override;
    std::vector<Posting> postings() override;
    std::vector<StoredBudget> budgets() override;
    bool userExists(std::string_view userName) override;
    bool hasRight(std::string_view userName, std::int32_t right) override;
    std::vector<User> users() override;
    std::vector<Combination> budgetCombinations(int accountId, int currencyId) override;
    using Ledger::figures;
    Figures figures(const KeyRecord& key) override;
    void saveBudget(std::string_view userName, const KeyRecord& record) override;
    void saveBudgets(std::string_view userName, const std::vector<BudgetSave>& saves,
                     const BudgetSaveOptions& options) override;
    void write(const std::function<void(Writer&)>& work) override;

protected:
    // Opens the ledger on a connection: creates the schema and runs fill in
    // the same transaction (mode Create) or checks that the database holds a
    // ledger (mode Existing).
    SqlLedger(std::unique_ptr<Connection> connection, std::string displayUrl, OpenMode mode,
              const LedgerFill& fill = {});

private:
    class TxWriter;
    friend class TxWriter;

    Connection& db() { return *m_db; }
    Dialect dialect() const { return m_db->dialect(); }

    // Runs work in a write transaction; a PostgreSQL conflict (serialization
    // failure, deadlock) runs it again from the start.
    void inWrite(const std::function<void()>& work);
    // Runs fill with a writer inside the transaction that creates the ledger.
    void fillWith(const LedgerFill& fill);
    // Runs work in one read transaction unless a transaction is already open.
    template <class Work>
    auto inRead(Work&& work);

    Fiscal requireFiscal();
    std::vector<Account> loadAccounts(std::string_view where, std::initializer_list<Param> params);
    std::map<int, std::vector<ItemPair>> comboPairs(std::string_view comboIdsQuery,
                                                    std::initializer_list<Param> params);
    std::optional<int> findCombo(const std::vector<ItemPair>& items);
    int comboFor(const std::vector<ItemPair>& items);
    void storeBudget(int year, int period, int accountId, int currencyId, int comboId, const Limits& original,
                     const Limits& local);

    std::unique_ptr<Connection> m_db;
    std::string m_displayUrl;
    bool m_inTransaction = false;
};

}  // namespace store::detail
