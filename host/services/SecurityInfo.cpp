/*
 * Implements AccessCheck: it resolves the session user from the properties string, asks the ledger
 * whether that user holds the right, and turns an access-denied refusal into false when the caller
 * asks not to raise.
 */
#include "services/SecurityInfo.h"

#include "services/HostContext.h"

namespace host {

namespace {
constexpr std::string_view kSource = SecurityInfo::className;
}  // namespace

void SecurityInfo::describe(automation::Members<SecurityInfo>& m)
{
    namespace security_info = budget::service::security_info;
    using automation::Args;
    using automation::Variant;

    m.method(security_info::kAccessCheck, 4, 6, [](SecurityInfo&, const Args& a) {
        const std::string props = a.string(0);
        const std::int32_t right = a.int32(3);
        // The objectType and objectId arguments (positions 1 and 2) are not read.
        const bool raiseOnRefusal = a.given(4) ? a.boolean(4) : true;
        const std::string function = a.given(5) ? a.string(5) : "right " + std::to_string(right);
        try {
            const std::string user = sessionUser(props, kSource);
            onLedger(kSource, [&](store::Ledger& l) { requireRight(l, user, right, function, kSource); });
        } catch (const automation::Error& e) {
            // Only kErrAccessDenied is softened into false; every other error still propagates,
            // even with raiseOnRefusal false.
            if (raiseOnRefusal || e.number() != budget::ledger::kErrAccessDenied)
                throw;
            return Variant(false);
        }
        return Variant(true);
    });
}

}  // namespace host
