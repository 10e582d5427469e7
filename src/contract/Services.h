#pragma once

// The services the component and the host make of each other by name, and
// the members one calls late-bound on the other's objects. One side
// registers a class under its programmatic identifier and describes its
// members; the other creates it by that identifier and calls the members by
// name, so a name written on each side would build after a rename and fail
// only at run time. Both take them from here. The members of the shared
// layers (KeyDict, ObjectList, Recordset) are those layers' own.

#include <string_view>

namespace budget::service {

// The host's budget services.
inline constexpr std::string_view kBudgetInfo = "Teskel.BudgetInfo";
inline constexpr std::string_view kBudgetUpdate = "Teskel.BudgetUpdate";
inline constexpr std::string_view kBudgetChart = "Teskel.BudgetChart";
inline constexpr std::string_view kBudgetFiles = "Teskel.BudgetFiles";
// The host's ledger and client services.
inline constexpr std::string_view kGLData = "Corvane.GLData";
inline constexpr std::string_view kGLView = "Corvane.GLView";
inline constexpr std::string_view kSecurityInfo = "Mirrow.SecurityInfo";
inline constexpr std::string_view kShareProps = "Qorvel.ShareProps";
inline constexpr std::string_view kLangInfo = "Ovrath.LangInfo";
inline constexpr std::string_view kResourceLoader = "Brastow.Loader";
inline constexpr std::string_view kFormFontLoader = "Dunmere.DunmereLoader";
inline constexpr std::string_view kItemNameList = "SerrowLib.ItemNameList";
inline constexpr std::string_view kHelpTool = "Halvick.ClsCHMHelp";
// The host's message boxes: a global object, not a class.
inline constexpr std::string_view kMessageBoxes = "MessageHelper";
// The component's public class, which the host creates.
inline constexpr std::string_view kBudgetSet = "Budget.BudgetSet";

// The members of each, as the other side calls them.
namespace budget_info {
inline constexpr std::string_view kGetBudgetItem = "GetBudgetItem";
inline constexpr std::string_view kGetBudgetBalance = "GetBudgetBalance";
inline constexpr std::string_view kGetBudgetRevision = "GetBudgetRevision";
inline constexpr std::string_view kGetProfiles = "GetProfiles";
inline constexpr std::string_view kGetBudgetControl = "GetBudgetControl";
}  // namespace budget_info

namespace budget_update {
inline constexpr std::string_view kSave = "Save";
inline constexpr std::string_view kSetBudgetControl = "SetBudgetControl";
}  // namespace budget_update

namespace budget_chart {
inline constexpr std::string_view kShowChart = "ShowChart";
inline constexpr std::string_view kFollowChart = "FollowChart";
}  // namespace budget_chart

namespace budget_files {
inline constexpr std::string_view kCheckBudgetFile = "CheckBudgetFile";
inline constexpr std::string_view kImportBudgetFile = "ImportBudgetFile";
inline constexpr std::string_view kWriteTable = "WriteTable";
}  // namespace budget_files

// The GL data service and the objects it answers: an account, a currency,
// an item, an item class, the set of item classes and the system profile.
namespace gl_data {
inline constexpr std::string_view kGetAccount = "GetAccount";
inline constexpr std::string_view kGetAccountFullName = "GetAccountFullName";
inline constexpr std::string_view kGetCurrency = "GetCurrency";
inline constexpr std::string_view kGetItem = "GetItem";
inline constexpr std::string_view kGetAccountItem = "GetAccountItem";
inline constexpr std::string_view kGetItemClass = "GetItemClass";
inline constexpr std::string_view kItemClassSet = "ItemClassSet";
inline constexpr std::string_view kSystemProfile = "SystemProfile";
// The system profile.
inline constexpr std::string_view kGLGetCurrentYear = "GLGetCurrentYear";
inline constexpr std::string_view kGLGetPeriodCount = "GLGetPeriodCount";
// An account, a currency, an item, an item class.
inline constexpr std::string_view kAccountID = "AccountID";
inline constexpr std::string_view kCurrencyID = "CurrencyID";
inline constexpr std::string_view kItemID = "ItemID";
inline constexpr std::string_view kNumber = "Number";
inline constexpr std::string_view kName = "Name";
inline constexpr std::string_view kDetail = "Detail";
inline constexpr std::string_view kDetailID = "DetailID";
inline constexpr std::string_view kOperator = "Operator";
inline constexpr std::string_view kExchangeRate = "ExchangeRate";
// The set of item classes: its recordset.
inline constexpr std::string_view kRecordset = "Recordset";
}  // namespace gl_data

// The ready-made ledger windows, and what the item lookup window answers.
namespace gl_view {
inline constexpr std::string_view kFillCyList = "FillCyList";
inline constexpr std::string_view kItemLookup = "ItemLookup";
inline constexpr std::string_view kReturnOK = "ReturnOK";
inline constexpr std::string_view kReturnObject = "ReturnObject";
inline constexpr std::string_view kModified = "Modified";
}  // namespace gl_view

namespace security_info {
inline constexpr std::string_view kAccessCheck = "AccessCheck";
}  // namespace security_info

// The shared properties: the host sets kPropsString, the properties string
// ("UserName=manager;Language=CHS"), and both read its entries.
namespace share_props {
inline constexpr std::string_view kGetProperty = "GetProperty";
inline constexpr std::string_view kSetProperty = "SetProperty";
inline constexpr std::string_view kPropsString = "PropsString";
inline constexpr std::string_view kUserName = "UserName";
inline constexpr std::string_view kLanguage = "Language";
}  // namespace share_props

namespace lang_info {
inline constexpr std::string_view kCurrentLanguage = "CurrentLanguage";
}  // namespace lang_info

namespace resource_loader {
inline constexpr std::string_view kResFileBaseName = "ResFileBaseName";
inline constexpr std::string_view kLanguageID = "LanguageID";
inline constexpr std::string_view kLoadString = "LoadString";
}  // namespace resource_loader

namespace form_font_loader {
inline constexpr std::string_view kSetFrmFont = "SetFrmFont";
}  // namespace form_font_loader

namespace item_name_list {
inline constexpr std::string_view kAttach = "Attach";
inline constexpr std::string_view kDetach = "Detach";
inline constexpr std::string_view kResetList = "ResetList";
inline constexpr std::string_view kSetItemClass = "SetItemClass";
inline constexpr std::string_view kListKeyDown = "ListKeyDown";
inline constexpr std::string_view kListKeyUp = "ListKeyUp";
}  // namespace item_name_list

namespace help_tool {
inline constexpr std::string_view kShowHelp = "ShowHELP";
}  // namespace help_tool

namespace message_boxes {
inline constexpr std::string_view kShowMessage = "ShowMessage";
inline constexpr std::string_view kAskYesNo = "AskYesNo";
inline constexpr std::string_view kAskSaveDiscardCancel = "AskSaveDiscardCancel";
inline constexpr std::string_view kAskChoice = "AskChoice";
inline constexpr std::string_view kReportError = "ReportError";
inline constexpr std::string_view kSelectAllText = "SelectAllText";
}  // namespace message_boxes

namespace budget_set {
inline constexpr std::string_view kLoadBudget = "LoadBudget";
}  // namespace budget_set

}  // namespace budget::service
