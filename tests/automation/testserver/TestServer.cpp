// A small in-process server used by the registry tests: one class,
// "AutoTest.Counter", created by programmatic identifier from the test
// program and called late-bound.

#include <string>

#include "automation/InprocServer.h"

namespace {

class Counter final : public automation::Dispatch<Counter> {
public:
    static constexpr std::string_view className = "AutoTest.Counter";

    static void describe(automation::Members<Counter>& m)
    {
        m.property(
            "Value", [](Counter& c, const automation::Args&) { return automation::Variant(c.m_value); },
            [](Counter& c, const automation::Args&, const automation::Variant& v) { c.m_value = v.toInt32(); });
        m.method("Add", 1, 1, [](Counter& c, const automation::Args& a) {
            c.m_value += a.int32(0);
            return automation::Variant(c.m_value);
        });
        // Doubles the argument in the caller's variable.
        m.method("DoubleIt", 1, 1, [](Counter&, const automation::Args& a) {
            a[0] = automation::Variant(a.int32(0) * 2);
            return automation::Variant();
        });
        m.defaultMember("Value");
    }

private:
    std::int32_t m_value = 0;
};

automation::ServerModule& testModule()
{
    static automation::ServerModule module(
        "AutoTest", *automation::Guid::parse("{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C01}"), "1.0",
        {automation::ServerClass{*automation::Guid::parse("{6B1D3C52-0E1F-4C57-9A0B-5E2D7F4A1C02}"), "AutoTest.Counter",
                                 [](automation::ServerModule& m) -> automation::ObjectRef {
                                     return m.make<Counter>();
                                 }}});
    return module;
}

}  // namespace

AUTOMATION_INPROC_SERVER(testModule)
