/*
 * Exposes the calling thread's current-error slot as a single late-bound object. Every property
 * reads or writes currentError() directly, so the object holds no state of its own. One shared
 * instance therefore serves every thread, and each thread sees its own slot.
 */
#include "automation/ErrObject.h"

namespace automation {

namespace {

class ErrObjectImpl final : public Dispatch<ErrObjectImpl> {
public:
    static constexpr std::string_view className = "ErrObject";

    static void describe(Members<ErrObjectImpl>& m)
    {
        m.property(
            "Number", [](ErrObjectImpl&, const Args&) { return Variant(currentError().number); },
            [](ErrObjectImpl&, const Args&, const Variant& v) { currentError().number = v.toInt32(); });
        m.property(
            "Description", [](ErrObjectImpl&, const Args&) { return Variant(currentError().description); },
            [](ErrObjectImpl&, const Args&, const Variant& v) { currentError().description = v.toString(); });
        m.property(
            "Source", [](ErrObjectImpl&, const Args&) { return Variant(currentError().source); },
            [](ErrObjectImpl&, const Args&, const Variant& v) { currentError().source = v.toString(); });
        m.property(
            "HelpFile", [](ErrObjectImpl&, const Args&) { return Variant(currentError().helpFile); },
            [](ErrObjectImpl&, const Args&, const Variant& v) { currentError().helpFile = v.toString(); });
        m.property(
            "HelpContext", [](ErrObjectImpl&, const Args&) { return Variant(currentError().helpContext); },
            [](ErrObjectImpl&, const Args&, const Variant& v) { currentError().helpContext = v.toInt32(); });
        m.method("Clear", 0, 0, [](ErrObjectImpl&, const Args&) {
            clearCurrentError();
            return Variant();
        });
        // Arguments arrive as number, source, description, helpFile, helpContext, but Error takes
        // description before source, hence indices 2 and 1 swapped. An absent description gets the
        // standard text from Error, so Raise 9 reads "Subscript out of range".
        m.method("Raise", 1, 5, [](ErrObjectImpl&, const Args& a) -> Variant {
            throw Error(a.int32(0), a.given(2) ? a.string(2) : std::string(), a.given(1) ? a.string(1) : std::string(),
                        a.given(3) ? a.string(3) : std::string(), a.given(4) ? a.int32(4) : 0);
        });
        m.defaultMember("Number");
    }
};

}  // namespace

ObjectRef errObject()
{
    // Built on the first call; every later call answers the same object.
    static const ObjectRef instance = std::make_shared<ErrObjectImpl>();
    return instance;
}

}  // namespace automation
