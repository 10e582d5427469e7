/*
 * Signs a user on to a ledger for the life of the object. The constructor opens the ledger, checks
 * the user name and that it names a user of the ledger, checks that a fiscal set-up exists, and
 * picks the session language. It then installs the host services, hands the ledger to them, and
 * publishes "user=NAME;language=CODE" in the shared-property store under this process id. The
 * destructor removes that entry and clears the ledger. Store errors reach callers as ClientError.
 */
#include "app/Client.h"

#include <unistd.h>

#include <optional>

#include "automation/ClassRegistry.h"
#include "automation/Object.h"
#include "contract/Services.h"
#include "services/HostContext.h"
#include "services/HostServices.h"
#include "services/SharedProperties.h"
#include "store/Ledger.h"

namespace host {

Client::Client(const Settings& settings) : m_user(settings.user)
{
    try {
        m_ledger = store::openLedger(settings.db);
    } catch (const std::exception& e) {
        throw ClientError(e.what());
    }
    if (m_user.empty())
        throw ClientError("no user given: pass --user NAME");
    // The published property text uses ';' and '=' as separators, so a name holding either would
    // break it apart.
    if (m_user.find_first_of(";=") != std::string::npos)
        throw ClientError("\"" + m_user + "\" is no user name");
    bool known = false;
    bool fiscal = false;
    try {
        known = m_ledger->userExists(m_user);
        fiscal = m_ledger->fiscal().currentYear != 0;
    } catch (const std::exception& e) {
        throw ClientError(e.what());
    }
    if (!known)
        throw ClientError("\"" + m_user + "\" is no user of the ledger " + m_ledger->displayUrl() +
                          ": pass --user NAME");
    if (!fiscal)
        throw ClientError("the ledger " + m_ledger->displayUrl() +
                          " is damaged or incomplete: it has no fiscal set-up (current year and period count)");
    // An empty --lang falls back to the language LangInfo reports for the process.
    m_language = settings.lang.empty() ? LangInfo::currentLanguage() : settings.lang;
    if (m_language.find_first_of(";=") != std::string::npos)
        throw ClientError("\"" + m_language + "\" is no language code");

    // The services are installed and given the ledger before the session properties are published.
    registerHostServices();
    setLedger(m_ledger);
    namespace props = budget::service::share_props;
    SharedProperties::instance().set(static_cast<std::int32_t>(::getpid()), props::kPropsString,
                                     std::string(props::kUserName) + "=" + m_user + ";" +
                                         std::string(props::kLanguage) + "=" + m_language);
}

Client::~Client()
{
    SharedProperties::instance().removeProcess(static_cast<std::int32_t>(::getpid()));
    setLedger(nullptr);
}

bool Client::chinese() const
{
    // Only the first two letters count, in any case: "CHS", "chs" and "Ch" match, while "C" and
    // "EN" do not.
    return m_language.size() >= 2 && (m_language[0] == 'C' || m_language[0] == 'c') &&
           (m_language[1] == 'H' || m_language[1] == 'h');
}

void Client::openBudget(const std::string& accountNumber)
{
    automation::ObjectRef budget;
    try {
        budget = automation::createObject(budget::service::kBudgetSet);
    } catch (const automation::Error& e) {
        throw ClientError(std::string(budget::service::kBudgetSet) + " is not registered: " + e.description() +
                          " (register it with budget-regsvr)");
    }
    automation::call(automation::Variant(budget), budget::service::budget_set::kLoadBudget, accountNumber);
    std::optional<store::Account> account;
    try {
        // The account lookup runs after the editor's call has returned.
        account = m_ledger->accountByNumber(accountNumber);
    } catch (const std::exception& e) {
        throw ClientError(e.what());
    }
    if (!account)
        throw ClientError("there is no account " + accountNumber + " in the ledger " + m_ledger->displayUrl());
}

}  // namespace host
