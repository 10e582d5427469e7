// Cost of a late-bound call (name lookup, argument packing, dispatch) beside a
// direct virtual call doing the same work.

#include <benchmark/benchmark.h>

#include <memory>

#include "automation/Object.h"

namespace {

// Interface that gives Account a plain virtual scale, so directVirtualCall can reach the same work
// through a base pointer.
class Direct {
public:
    virtual ~Direct() = default;
    virtual double scale(std::int32_t id, double rate) = 0;
};

// One object serves both paths: Direct for the virtual call, Dispatch<Account> for calls by name.
class Account final : public Direct, public automation::Dispatch<Account> {
public:
    static constexpr std::string_view className = "Bench.Account";

    static void describe(automation::Members<Account>& m)
    {
        // Unpacks its arguments as an int32 and a number and forwards to the virtual scale, so the
        // late-bound and direct benchmarks do the same multiply.
        m.method("Scale", 2, 2, [](Account& a, const automation::Args& args) {
            return automation::Variant(a.scale(args.int32(0), args.number(1)));
        });
        m.property("AccountID", [](Account& a, const automation::Args&) { return automation::Variant(a.m_id); });
        m.method("GetAccount", 1, 1, [](Account& a, const automation::Args& args) {
            // Writes m_id into its first argument, which lateBoundByReference passes through
            // ByRef, and returns an empty Variant.
            args[0] = automation::Variant(a.m_id);
            return automation::Variant();
        });
        // Members a real host object has besides the ones called here.
        for (const char* name : {"Number", "Name", "FullName", "Detail", "DetailID", "CurrencyID", "ParentID", "Level",
                                 "Kind", "Closed", "Items", "Balance"})
            m.property(name, [](Account&, const automation::Args&) { return automation::Variant(); });
    }

    // noinline keeps the multiply out of the caller, so the direct benchmark still times a real
    // call.
    [[gnu::noinline]] double scale(std::int32_t id, double rate) override { return id * rate; }

private:
    std::int32_t m_id = 1002;
};

void directVirtualCall(benchmark::State& state)
{
    std::unique_ptr<Direct> obj = std::make_unique<Account>();
    std::int32_t id = 7;
    for (auto _ : state) {
        // Hide the dynamic type so that the call stays a virtual one.
        Direct* target = obj.get();
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(id);
        // DoNotOptimize on the result keeps the call from being dropped as unused.
        benchmark::DoNotOptimize(target->scale(id, 8.27));
    }
}
BENCHMARK(directVirtualCall);

void lateBoundMethodTwoArguments(benchmark::State& state)
{
    // The object is wrapped once, outside the loop, so each iteration times only lookup, packing
    // and dispatch.
    const automation::Variant obj(std::make_shared<Account>());
    for (auto _ : state)
        benchmark::DoNotOptimize(automation::call(obj, "scale", 7, 8.27));
}
BENCHMARK(lateBoundMethodTwoArguments);

void lateBoundPropertyGet(benchmark::State& state)
{
    const automation::Variant obj(std::make_shared<Account>());
    for (auto _ : state)
        benchmark::DoNotOptimize(automation::get(obj, "AccountID"));
}
BENCHMARK(lateBoundPropertyGet);

void lateBoundByReference(benchmark::State& state)
{
    const automation::Variant obj(std::make_shared<Account>());
    // Starts at 0 and receives m_id on every iteration through the by-reference argument.
    automation::Variant id(0);
    for (auto _ : state) {
        automation::call(obj, "GetAccount", automation::ByRef(id));
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(lateBoundByReference);

}  // namespace
