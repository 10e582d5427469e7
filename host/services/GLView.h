#pragma once

#include <string>
#include <string_view>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// "Corvane.GLView": ready-made ledger views over the open ledger.
//
//   FillCyList(list [, withAll [, withNumbers]])
//     Clears the drop-down list and adds one entry per currency of the
//     ledger, the local currency first and the others by id, each with its
//     currency id as item datum. withAll (default true) ends the list with an
//     entry for all currencies in local currency, item datum 0. withNumbers
//     (default false) shows each currency as "number name" ("USD 美元")
//     instead of its name alone. No entry is selected: the caller picks one.
//     The list is called late-bound: Clear, AddItem(text), then
//     ItemData(index) = id for the new entry's index (NewIndex, or
//     ListCount - 1 for a list without NewIndex).
//
//   ItemLookup(classId)
//     The modal item lookup window over the items of the class, answering
//     an object with ReturnOK, ReturnObject and Modified (see ItemLookup.h).
class GLView final : public automation::Dispatch<GLView> {
public:
    static constexpr std::string_view className = budget::service::kGLView;
    static void describe(automation::Members<GLView>& m);

    // The text of the all-currencies entry in a session language: Chinese for
    // "CHS" and "CHT" (and an unknown, empty language), English otherwise.
    static std::string allCurrenciesText(std::string_view language);
};

}  // namespace host
