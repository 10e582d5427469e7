// The GL view's currency list, filled into a stand-in drop-down list that is
// called late-bound exactly as the real one is.
#include "LedgerServicesFixture.h"

#include <utility>
#include <vector>

#include "services/GLView.h"

namespace servicetest {
namespace {

using automation::Args;
using automation::call;

// A drop-down list with the members FillCyList may use. The variant without
// NewIndex stands for a list that only counts its entries.
template <bool WithNewIndex>
class FakeList final : public automation::Dispatch<FakeList<WithNewIndex>> {
public:
    // The defaulted == lets EXPECT_EQ compare whole vectors of entries, text and ItemData
    // together.
    static constexpr std::string_view className = "FakeList";

    struct Entry {
        std::string text;
        std::int32_t itemData = 0;
        bool operator==(const Entry&) const = default;
    };
    // The list's lines in the order they were added. The tests read them directly and compare them
    // with the expected currency entries.
    std::vector<Entry> entries;
    // Starts at -1, and Clear resets it to -1, so the first test can tell that FillCyList selected
    // nothing.
    std::int32_t listIndex = -1;
    // The index of the entry AddItem added last; after three AddItem calls it is 2. It stays -1
    // until the first AddItem, and Clear leaves it as it is.
    std::int32_t newIndex = -1;

    static void describe(automation::Members<FakeList>& m)
    {
        // Clear has to drop any entries already in the list, which is how the first test shows
        // that its preloaded "old entry" is gone.
        m.method("Clear", 0, 0, [](FakeList& l, const Args&) {
            l.entries.clear();
            l.listIndex = -1;
            return Variant();
        });
        m.method("AddItem", 1, 1, [](FakeList& l, const Args& a) {
            // AddItem always stores ItemData 0, so each currency id seen later must have come from
            // a separate ItemData set by index.
            l.entries.push_back({a.string(0), 0});
            l.newIndex = static_cast<std::int32_t>(l.entries.size()) - 1;
            return Variant();
        });
        // ItemData takes one index argument and goes through at(), so an index past the end or a
        // negative one, such as an unset -1 NewIndex, raises an automation error rather than
        // landing on a wrong entry.
        m.property(
            "ItemData", [](FakeList& l, const Args& a) { return Variant(l.at(a.int32(0)).itemData); },
            [](FakeList& l, const Args& a, const Variant& v) { l.at(a.int32(0)).itemData = v.toInt32(); }, 1);
        // Read-only. For FakeList<false> this count is the only way to reach the entry just added:
        // three entries give index 2.
        m.property("ListCount",
                   [](FakeList& l, const Args&) { return Variant(static_cast<std::int32_t>(l.entries.size())); });
        m.property(
            "ListIndex", [](FakeList& l, const Args&) { return Variant(l.listIndex); },
            [](FakeList& l, const Args&, const Variant& v) { l.listIndex = v.toInt32(); });
        // With WithNewIndex false, NewIndex is never registered, so FakeList<false> has no such
        // member at all.
        if constexpr (WithNewIndex)
            m.property("NewIndex", [](FakeList& l, const Args&) { return Variant(l.newIndex); });
    }

private:
    Entry& at(std::int32_t index)
    {
        if (index < 0 || index >= static_cast<std::int32_t>(entries.size()))
            throw automation::Error(380, "index " + std::to_string(index) + " outside the list");
        return entries[static_cast<std::size_t>(index)];
    }
};

class GLViewTest : public SignedOnServicesTest {
protected:
    // The entries the ledger's currencies should give, local currency first.
    template <bool N>
    std::vector<typename FakeList<N>::Entry> currencyEntries(bool withNumbers)
    {
        std::vector<typename FakeList<N>::Entry> out;
        // Follows the ledger's own currency order. With numbers the text is "number name",
        // otherwise only the name; ItemData is the currency id.
        for (const auto& c : ledger().currencies())
            out.push_back({withNumbers ? c.number + " " + c.name : c.name, c.id});
        return out;
    }
};

TEST_P(GLViewTest, FillsCurrenciesLocalFirstThenAllCurrencies)
{
    auto list = std::make_shared<FakeList<true>>();
    // This preloaded entry must not appear in the result, which proves the list is cleared before
    // it is filled.
    list->entries = {{"old entry", 7}};
    const Variant gl = create("Corvane.GLView");
    // The editor's call: the list, True, False.
    call(gl, "FillCyList", Variant(list), true, false);

    auto want = currencyEntries<true>(false);
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(want.front().text, "人民币");
    // The all-currency entry comes after every real currency and carries ItemData 0.
    want.push_back({"(综合本位币)", 0});
    EXPECT_EQ(list->entries, want);
    EXPECT_EQ(list->listIndex, -1) << "the caller selects";
}

TEST_P(GLViewTest, FlagsChooseTheLastEntryAndTheTexts)
{
    struct Case {
        const char* name;
        std::vector<Variant> flags;
        bool withAll;
        bool withNumbers;
    };
    // Omitted flags behave like True, False. The first flag alone decides the all-currency entry
    // and the second alone decides the number prefix, as the last case shows with False, True.
    const Case cases[] = {
        {"flags omitted", {}, true, false},
        {"no all-currency entry", {Variant(false), Variant(false)}, false, false},
        {"numbers and names", {Variant(true), Variant(true)}, true, true},
        {"numbers only flag", {Variant(false), Variant(true)}, false, true},
    };
    const Variant gl = create("Corvane.GLView");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = std::make_shared<FakeList<true>>();
        // FillCyList is called here either with both flags or with none.
        if (c.flags.empty())
            call(gl, "FillCyList", Variant(list));
        else
            call(gl, "FillCyList", Variant(list), c.flags[0], c.flags[1]);
        auto want = currencyEntries<true>(c.withNumbers);
        if (c.withAll)
            want.push_back({"(综合本位币)", 0});
        EXPECT_EQ(list->entries, want);
    }
}

TEST_P(GLViewTest, AListWithoutNewIndexGetsItsItemDataByCount)
{
    auto list = std::make_shared<FakeList<false>>();
    call(create("Corvane.GLView"), "FillCyList", Variant(list), true, false);
    // The expected lines match the NewIndex case exactly, so this list reaches the same ItemData
    // through ListCount alone.
    auto want = currencyEntries<false>(false);
    want.push_back({"(综合本位币)", 0});
    EXPECT_EQ(list->entries, want);
}

TEST_P(GLViewTest, AllCurrencyEntryInTheSessionLanguage)
{
    // The key may be written "Language" or "language", the value may be in any case, and the key
    // may come anywhere among the properties.
    const std::pair<const char*, const char*> cases[] = {
        {"Language=EN;UserName=manager", "(All currencies in local currency)"},
        {"UserName=manager;language=chs", "(综合本位币)"},
        {"UserName=manager;Language=CHT", "(綜合本位幣)"},
    };
    for (const auto& [props, text] : cases) {
        // The session is published before the view is created, so each loop uses a fresh view
        // under the new language.
        testsupport::publishSession(props);
        auto list = std::make_shared<FakeList<true>>();
        call(create("Corvane.GLView"), "FillCyList", Variant(list), true, false);
        ASSERT_FALSE(list->entries.empty());
        EXPECT_EQ(list->entries.back().text, text) << props;
        EXPECT_EQ(list->entries.back().itemData, 0);
    }
}

TEST_P(GLViewTest, NothingToFillIsAnError)
{
    // Passing nothing instead of a list raises ObjectNotSet, and the error text has to name
    // FillCyList.
    expectError(automation::err::ObjectNotSet,
                [&] { call(create("Corvane.GLView"), "FillCyList", Variant::nothing(), true, false); }, {"FillCyList"});
}

INSTANTIATE_ON_BOTH_STORES(GLViewTest);

}  // namespace
}  // namespace servicetest
