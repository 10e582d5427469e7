#pragma once

#include <cstdint>
#include <string_view>

#include "automation/Variant.h"

namespace host {

// The item lookup window of the GL views (GLView's ItemLookup): a modal
// window "frmItemLookup" over the items of one item class.
//
//   the search box "txtSearch" (it has the focus first): the list shows the
//       items whose number or name holds its text, letters compared without
//       regard to case, in number order; Up and Down in it move the list's
//       selection;
//   the list "lvItems": number, name, and whether the item is a detail or a
//       summary item; the first line is selected after each search;
//   "btnOK" (the default button, so Enter in the search box presses it):
//       with a detail item selected the window closes and that item is
//       picked; with a summary item a message says that only a detail item
//       can be picked and the window stays open; with no line nothing
//       happens;
//   "btnCancel" (Escape), the close box: the window closes, nothing picked.
//
// Answers the result object: ReturnOK (an item was picked), ReturnObject
// (the picked item as GLData's GetItem answers it: ItemID, ItemClassID,
// Number, Name, Detail, ParentID; nothing when none was picked) and
// Modified (always false: the window changes no item data). An item class
// the ledger does not know raises kErrNotFound before any window shows.
automation::Variant runItemLookup(std::int32_t classId, std::string_view source);

}  // namespace host
