#include "services/HostContext.h"

#include <algorithm>

#include "automation/Variant.h"

namespace host {

namespace {

struct Context {
    std::mutex mutex;  // guards the pointer, not the ledger
    std::shared_ptr<store::Ledger> ledger;
};

Context& context()
{
    static Context c;
    return c;
}

std::int32_t numberOf(store::ErrorKind kind)
{
    switch (kind) {
    case store::ErrorKind::Invalid:
        return err::InvalidData;
    case store::ErrorKind::NotFound:
        return err::NotFound;
    case store::ErrorKind::AccessDenied:
        return err::AccessDenied;
    case store::ErrorKind::Database:
        return err::Database;
    case store::ErrorKind::Import:
        return err::ImportFailed;
    case store::ErrorKind::Conflict:
        return err::BudgetChanged;
    }
    return err::Unexpected;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Names the rights this ledger knows, for messages.
std::string rightText(std::int32_t right)
{
    std::string text = "the right " + std::to_string(right);
    if (right == store::kRightMaintainBudgets)
        text += " (maintain account budgets)";
    return text;
}

}  // namespace

void setLedger(std::shared_ptr<store::Ledger> ledger)
{
    Context& c = context();
    std::lock_guard lock(c.mutex);
    c.ledger = std::move(ledger);
}

std::shared_ptr<store::Ledger> ledger(std::string_view source)
{
    Context& c = context();
    std::shared_ptr<store::Ledger> open;
    {
        std::lock_guard lock(c.mutex);
        open = c.ledger;
    }
    if (!open)
        raiseError(err::NoLedger, "no ledger is open: the host must open a ledger before its services are used",
                   source);
    return open;
}

void raiseError(std::int32_t number, const std::string& description, std::string_view source)
{
    throw automation::Error(number, description, std::string(source));
}

void raiseStoreError(const store::StoreError& error, std::string_view source)
{
    raiseError(numberOf(error.kind()), error.what(), source);
}

namespace detail {

std::mutex& ledgerMutex()
{
    static std::mutex m;
    return m;
}

void raiseUnexpected(const std::exception& error, std::string_view source)
{
    raiseError(err::Unexpected, std::string("the ledger failed: ") + error.what(), source);
}

}  // namespace detail

std::optional<std::string> sessionEntry(std::string_view props, std::string_view name)
{
    std::size_t start = 0;
    while (start <= props.size()) {
        const std::size_t end = std::min(props.find(';', start), props.size());
        const std::string_view entry = props.substr(start, end - start);
        const std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos && automation::equalsNoCase(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
        start = end + 1;
    }
    return std::nullopt;
}

std::string sessionUser(std::string_view props, std::string_view source)
{
    auto user = sessionEntry(props, "UserName");
    if (!user || user->empty())
        raiseError(err::AccessDenied, "the session names no user: its properties hold no \"UserName\" entry", source);
    return *user;
}

void requireRight(store::Ledger& ledger, std::string_view userName, std::int32_t right, std::string_view functionName,
                  std::string_view source)
{
    if (!ledger.userExists(userName))
        raiseError(err::AccessDenied,
                   "user " + quoted(userName) + " is not a user of this ledger and may not use " + quoted(functionName),
                   source);
    if (!ledger.hasRight(userName, right))
        raiseError(err::AccessDenied,
                   "user " + quoted(userName) + " lacks " + rightText(right) + " and may not use " +
                       quoted(functionName),
                   source);
}

}  // namespace host
