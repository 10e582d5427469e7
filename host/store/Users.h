#pragma once

#include "store/Ledger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// The word of a right; a code no right of this ledger has reads
// "unknown right N".
std::string rightWord(std::int32_t right);

// The check of a user and a right, the one every refusal of the store goes
// through, from what the ledger answered: whether signedOn is a user of it
// (isUser) and whether it holds the right (holds; on a server the owner of
// the ledger holds every right, user or not). Throws StoreError AccessDenied
// unless it holds the right: "user "x" is not a user of this ledger", or
// "user "x" <refusal>" (refusal: "may not ...").
void requireHeld(std::string_view signedOn, bool isUser, bool holds, std::string_view refusal);
// The same where no one right is needed: "user "x" is not a user of this
// ledger" unless isUser.
void requireUser(std::string_view signedOn, bool isUser);

// requireHeld with the ledger's own answers (Ledger::hasRight, userExists):
// "user "x" may not <doing> (that takes the right <word>)".
void requireRight(Ledger& ledger, std::string_view signedOn, std::int32_t right, std::string_view doing);

enum class UserChange { Add, Remove, Grant, Revoke };

// Changes the users of a ledger in the name of the signed-on user, in one
// transaction: adds or removes the user name, grants or revokes the right
// (Grant and Revoke only). The signed-on user needs the right users
// (StoreError AccessDenied), except on a ledger where nobody holds it, where
// any user of it may (and anyone, on a ledger without users). The
// ledger keeps at least one holder of users once it has one (Writer says
// how). An unknown user is NotFound; a bad name Invalid.
void changeUsers(Ledger& ledger, std::string_view signedOn, UserChange change, std::string_view name,
                 std::int32_t right = 0);

}  // namespace store
