// The component library: serves "Budget.BudgetSet" as an in-process server.

#include "automation/InprocServer.h"
#include "budget/BudgetSet.h"

namespace {

// Identity of the component; the host finds it by these.
constexpr const char* TypeLibId = "{8C2F4B1E-6A3D-4E59-9B7C-21D5E0A4F3B6}";
constexpr const char* BudgetSetClassId = "{8C2F4B1E-6A3D-4E59-9B7C-21D5E0A4F3B7}";
constexpr const char* BudgetSetInterfaceId = "{8C2F4B1E-6A3D-4E59-9B7C-21D5E0A4F3B8}";

automation::ServerModule& budgetModule()
{
    static automation::ServerModule module(
        "Budget", *automation::Guid::parse(TypeLibId), "1.0",
        {automation::ServerClass{*automation::Guid::parse(BudgetSetClassId), std::string(budget::BudgetSet::className),
                                 [](automation::ServerModule& m) -> automation::ObjectRef {
                                     return m.make<budget::BudgetSet>();
                                 },
                                 "_BudgetSet", *automation::Guid::parse(BudgetSetInterfaceId)}});
    return module;
}

}  // namespace

AUTOMATION_INPROC_SERVER(budgetModule)
