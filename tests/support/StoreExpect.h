#pragma once

// Checks of the store's refusals: the StoreError that work throws, its kind
// and its words.

#include "store/StoreError.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace storetest {

// The StoreError that work throws; a test failure, and an Invalid error
// without words, when it throws none.
store::StoreError storeErrorOf(const std::function<void()>& work);

// The words of the StoreError that work throws, checked to be of the kind
// given (any kind when none is given); a test failure, and "", when it
// throws none.
std::string refusal(const std::function<void()>& work, std::optional<store::ErrorKind> kind = std::nullopt);

// Whether text holds part: a refusal's or an output's words.
bool holds(std::string_view text, std::string_view part);

}  // namespace storetest
