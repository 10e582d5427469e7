/*
 * Checks a signed-on user against a ledger's users and rights, and applies user changes.
 * requireRight asks the ledger and passes its answers to requireHeld, which first calls
 * requireUser. A non-user is therefore told it is not a user before any missing right is named.
 * changeUsers does its check and its change inside one ledger write, so both see the same list of
 * users.
 */
#include "store/Users.h"

#include "store/Text.h"

#include <algorithm>

namespace store {

std::string rightWord(std::int32_t right)
{
    for (const auto& r : kRightNames)
        if (r.right == right)
            return std::string(r.word);
    // A code missing from kRightNames still gets a word: 7 reads "unknown right 7".
    return "unknown right " + std::to_string(right);
}

void requireUser(std::string_view signedOn, bool isUser)
{
    if (!isUser)
        throw StoreError(ErrorKind::AccessDenied, "user " + quotedExcerpt(signedOn) + " is not a user of this ledger");
}

void requireHeld(std::string_view signedOn, bool isUser, bool holds, std::string_view refusal)
{
    if (holds)
        return;
    requireUser(signedOn, isUser);
    // Reached only by a user who lacks the right, since requireUser has already thrown for a
    // non-user.
    throw StoreError(ErrorKind::AccessDenied, "user " + quotedExcerpt(signedOn) + " " + std::string(refusal));
}

void requireRight(Ledger& ledger, std::string_view signedOn, std::int32_t right, std::string_view doing)
{
    if (ledger.hasRight(signedOn, right))
        return;
    requireHeld(signedOn, ledger.userExists(signedOn), false,
                "may not " + std::string(doing) + " (that takes the right " + rightWord(right) + ")");
}

void changeUsers(Ledger& ledger, std::string_view signedOn, UserChange change, std::string_view name,
                 std::int32_t right)
{
    ledger.write([&](Writer& w) {
        // Read inside the write, this list serves both the permission check and the search for
        // name below.
        const auto users = ledger.users();
        const bool anyHolder = std::any_of(users.begin(), users.end(), [](const User& u) {
            return std::find(u.rights.begin(), u.rights.end(), kRightManageUsers) != u.rights.end();
        });
        // A ledger nobody may manage the users of (one made without users)
        // would never get a holder otherwise: any user of it may, or anyone
        // while it has no users.
        if (anyHolder)
            requireRight(ledger, signedOn, kRightManageUsers, "manage the users of this ledger");
        else if (!users.empty())
            requireUser(signedOn, ledger.userExists(signedOn));
        if (change == UserChange::Add) {
            w.addUser(name);
            return;
        }
        const auto user = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.name == name; });
        if (user == users.end())
            throw StoreError(ErrorKind::NotFound, quotedExcerpt(name) + " is not a user of this ledger");
        switch (change) {
        case UserChange::Remove:
            w.removeUser(user->id);
            break;
        case UserChange::Grant:
            w.grantRight(user->id, right);
            break;
        case UserChange::Revoke:
            w.revokeRight(user->id, right);
            break;
        // Add returned above; this case only makes the switch cover every value.
        case UserChange::Add:
            break;
        }
    });
}

}  // namespace store
