/*
 * Tests Recordset, a read-only table with a current-record cursor that is moved late-bound and
 * read through Fields, Collect and the default member. Field names match in any case, while values
 * keep their Variant type and text compares exactly. itemClasses gives five records; their FNumber
 * texts "001" to "004" and a Null in the last record let positionOf tell where the cursor stands.
 * The suites cover reads at the end, Find criteria that match or are rejected, clones with their
 * own cursor, and construction errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "automation/Object.h"
#include "foundation/Recordset.h"
#include "support/ErrorExpect.h"
#include "support/RowNames.h"

namespace {

using automation::Variant;
using foundation::Recordset;
using testsupport::expectError;
namespace rerr = foundation::recordsetErr;

// Item classes in the shape the ledger answers them: upper-case id field.
std::shared_ptr<Recordset> itemClasses()
{
    // The ids are 1, 2, 3, 2, 5. The repeated 2 at records 2 and 4 lets the Find tests show
    // skipping, the Int16 in the last record checks that types survive, and O'Neil checks quote
    // escaping in criteria.
    return std::make_shared<Recordset>(std::vector<std::string>{"FITEMCLASSID", "FNumber", "FName"},
                                       std::vector<Recordset::Row>{{1, "001", "客户"},
                                                                   {2, "002", "部门"},
                                                                   {3, "003", "职员"},
                                                                   {2, "004", "O'Neil"},
                                                                   {std::int16_t{5}, Variant::null(), ""}});
}

std::shared_ptr<Recordset> empty()
{
    // One field and no records, so the cursor starts at both ends at once.
    return std::make_shared<Recordset>(std::vector<std::string>{"FITEMCLASSID"}, std::vector<Recordset::Row>{});
}

// Position as a 1-based record number, or 0 at the end; read through the
// FNumber field so that it checks what the component would read.
int positionOf(const Recordset& rs)
{
    if (rs.eof())
        return 0;
    const auto& number = rs.value("FNumber");
    // Records 1 to 4 carry their number as text, so "001" gives 1 through stoi. Only record 5 has
    // a Null number, so Null maps to 5.
    return number.isNull() ? 5 : std::stoi(number.toString());
}

TEST(Recordset, WalksLateBoundFromFirstToEnd)
{
    const Variant rs(itemClasses());
    // A new recordset stands on its first record, so BOF is already false before MoveFirst.
    EXPECT_EQ(automation::get(rs, "RecordCount"), Variant(5));
    EXPECT_EQ(automation::get(rs, "BOF"), Variant(false));
    automation::call(rs, "MoveFirst");
    std::vector<std::string> names;
    std::vector<std::int32_t> ids;
    while (!automation::get(rs, "EOF").toBool()) {
        names.push_back(automation::get(rs, "", "FName").toString());  // rs("FName") through the default member
        // Fields returns a field object, and its Value reads the current record.
        ids.push_back(automation::get(automation::get(rs, "Fields", "FITEMCLASSID"), "Value").toInt32());
        automation::call(rs, "MoveNext");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"客户", "部门", "职员", "O'Neil", ""}));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 2, 5}));
    // Running off the end sets EOF but not BOF.
    EXPECT_EQ(automation::get(rs, "BOF"), Variant(false));

    automation::call(rs, "MoveFirst");
    EXPECT_EQ(automation::get(rs, "Collect", "FNumber"), Variant("001")) << "MoveFirst comes back from the end";
    automation::call(rs, "MoveLast");
    // Collect matches the field name in any case and returns the Int16 as stored.
    EXPECT_EQ(automation::get(rs, "Collect", "fitemclassid"), Variant(std::int16_t{5})) << "values keep their type";
    EXPECT_TRUE(automation::get(rs, "Collect", "FNumber").isNull());
    // MoveNext from the last record reaches EOF without raising; only a further MoveNext raises.
    automation::call(rs, "MoveNext");
    EXPECT_TRUE(automation::get(rs, "EOF").toBool());
}

TEST(Recordset, FieldsMatchNamesInAnyCaseAndTrackTheCurrentRecord)
{
    const Variant rs(itemClasses());
    // The field is fetched once and kept across a move, so it must track the cursor rather than
    // hold a copied value.
    const Variant field = automation::get(rs, "Fields", "fitemClassId");
    EXPECT_EQ(automation::get(field, "Name"), Variant("FITEMCLASSID")) << "the name as the recordset spells it";
    // toInt32 converts the field object through its value.
    EXPECT_EQ(field.toInt32(), 1);
    automation::call(rs, "MoveNext");
    EXPECT_EQ(automation::get(field, "Value"), Variant(2)) << "a field reads the record the recordset is on";
    EXPECT_EQ(automation::get(rs, "", "FNAME").toString(), "部门");
}

struct EndCase {
    const char* what;
    void (*call)(const Variant&);
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.what;
}

class RecordsetAtEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RecordsetAtEnd, RaisesNoCurrentRecord)
{
    // The read must be refused both by a full recordset moved past its last record and by an empty
    // one.
    for (const auto& made : {itemClasses(), empty()}) {
        const Variant rs(made);
        automation::call(rs, "MoveLast");
        // An empty recordset is already at EOF after MoveLast, and a MoveNext there would raise
        // before the read under test.
        if (made->recordCount() > 0)
            automation::call(rs, "MoveNext");
        ASSERT_TRUE(made->eof());
        // MoveNext is one of the rows, so stepping at EOF raises the same number as reading at
        // EOF.
        expectError(rerr::NoCurrentRecord, [&] { GetParam().call(rs); });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RecordsetAtEnd,
    ::testing::Values(EndCase{"MoveNext", [](const Variant& rs) { automation::call(rs, "MoveNext"); }},
                      EndCase{"Collect", [](const Variant& rs) { automation::get(rs, "Collect", "FITEMCLASSID"); }},
                      EndCase{"Fields.Value",
                              [](const Variant& rs) {
                                  automation::get(automation::get(rs, "Fields", "FITEMCLASSID"), "Value");
                              }},
                      EndCase{"default member converted",
                              [](const Variant& rs) { (void)automation::get(rs, "", "FITEMCLASSID").toInt32(); }}),
    testsupport::RowNames());

TEST(Recordset, EmptyIsAtEndAndStartAndMovesNowhere)
{
    const auto made = empty();
    const Variant rs(made);
    EXPECT_EQ(automation::get(rs, "RecordCount"), Variant(0));
    EXPECT_EQ(automation::get(rs, "EOF"), Variant(true));
    EXPECT_EQ(automation::get(rs, "BOF"), Variant(true));
    automation::call(rs, "MoveFirst");
    automation::call(rs, "MoveLast");
    // With no records, moving and searching raise nothing and leave both flags set.
    automation::call(rs, "Find", "FItemClassID = 1");
    EXPECT_TRUE(made->eof());
    EXPECT_TRUE(made->bof());
    // A clone of an empty recordset is also at both ends.
    const auto copy = made->clone();
    EXPECT_TRUE(copy->eof());
    EXPECT_TRUE(copy->bof());
}

struct FindCase {
    int from;  // record number to stand on first
    const char* criteria;
    Variant skip;  // missing: not passed
    int found;     // record number, 0 at the end
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << "from " << c.from << " \"" << c.criteria << "\"";
}

class RecordsetFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(RecordsetFind, SearchesForwardFromTheCurrentRecord)
{
    const auto& c = GetParam();
    const auto made = itemClasses();
    const Variant rs(made);
    automation::call(rs, "MoveFirst");
    // from is reached by stepping from record 1, so a from of 6 means one step past the last
    // record, at EOF.
    for (int i = 1; i < c.from; ++i)
        automation::call(rs, "MoveNext");
    // A missing skip calls Find with the criteria alone; otherwise skip and the forward direction
    // 1 are passed as well.
    if (c.skip.isMissing())
        automation::call(rs, "Find", c.criteria);
    else
        automation::call(rs, "Find", c.criteria, c.skip, 1);
    EXPECT_EQ(positionOf(*made), c.found);
    EXPECT_EQ(automation::get(rs, "EOF"), Variant(c.found == 0));
}

// Find searches forward from the current record moved on by skip. From record 2, "FItemClassID =
// 2" with skip 1 passes over record 2 and finds record 4, while skip 0 matches record 2 itself.
// From record 1, skip 4 starts on record 5 and skip 10 runs past the end. Field names ignore case
// and spacing, 2.0 and +5 match integers, and '' stands for one quote. Text compares
// case-sensitively; the number 3 misses the text "003", while '3' matches the number 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsetFind,
    ::testing::Values(FindCase{1, "FItemClassID = 3", Variant::missing(), 3}, FindCase{1, "FItemClassID=3", 0, 3},
                      FindCase{1, "  fitemclassid   =   3  ", 0, 3}, FindCase{1, "FITEMCLASSID = 1", 0, 1},
                      FindCase{1, "FItemClassID = 2", 0, 2}, FindCase{1, "FItemClassID = 2.0", 0, 2},
                      FindCase{1, "FItemClassID = +5", 0, 5}, FindCase{1, "FItemClassID = 9", 0, 0},
                      FindCase{1, "FItemClassID = -1", 0, 0}, FindCase{3, "FItemClassID = 1", 0, 0},
                      FindCase{3, "FItemClassID = 3", 0, 3}, FindCase{2, "FItemClassID = 2", 1, 4},
                      FindCase{2, "FItemClassID = 2", std::int16_t{0}, 2}, FindCase{1, "FItemClassID = 1", 1, 0},
                      FindCase{1, "FItemClassID = 5", 4, 5}, FindCase{1, "FItemClassID = 5", 10, 0},
                      FindCase{6, "FItemClassID = 1", 0, 0}, FindCase{1, "FName = '部门'", 0, 2},
                      FindCase{1, "FName='O''Neil'", 0, 4}, FindCase{1, "FName = ''", 0, 5},
                      FindCase{1, "FName = 'o''neil'", 0, 0}, FindCase{1, "FNumber = '003'", 0, 3},
                      FindCase{1, "FNumber = 3", 0, 0}, FindCase{1, "FItemClassID = '3'", 0, 3}),
    testsupport::RowNames());

struct BadCase {
    const char* criteria;
    std::int32_t number;
    const char* named;  // expected in the description
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << "\"" << c.criteria << "\"";
}

class RecordsetBadCriteria : public ::testing::TestWithParam<BadCase> {};

TEST_P(RecordsetBadCriteria, RaiseAndLeaveThePosition)
{
    const auto& c = GetParam();
    const auto made = itemClasses();
    const Variant rs(made);
    // The cursor is moved to record 2 first, so the test can see that a failed Find leaves it
    // there.
    automation::call(rs, "MoveNext");
    expectError(c.number, [&] { automation::call(rs, "Find", c.criteria); }, {c.named});
    EXPECT_EQ(positionOf(*made), 2);
}

// Only a single equality between one bare field name and one number or quoted text is accepted.
// Other operators, AND, brackets, missing parts, extra tokens and unclosed quotes raise
// BadArguments, with the offending part in the description. A well-formed criterion on an unknown
// field raises FieldNotFound instead.
INSTANTIATE_TEST_SUITE_P(Cases, RecordsetBadCriteria,
                         ::testing::Values(BadCase{"FItemClassID > 3", rerr::BadArguments, "FItemClassID > 3"},
                                           BadCase{"FItemClassID >= 3", rerr::BadArguments, "FItemClassID >= 3"},
                                           BadCase{"FItemClassID <> 3", rerr::BadArguments, "FItemClassID <> 3"},
                                           BadCase{"FItemClassID", rerr::BadArguments, "FItemClassID"},
                                           BadCase{"", rerr::BadArguments, "\"\""},
                                           BadCase{"= 3", rerr::BadArguments, "= 3"},
                                           BadCase{"FItemClassID = ", rerr::BadArguments, "FItemClassID = "},
                                           BadCase{"FItemClassID = abc", rerr::BadArguments, "abc"},
                                           BadCase{"FItemClassID = 3x", rerr::BadArguments, "3x"},
                                           BadCase{"FItemClassID = inf", rerr::BadArguments, "inf"},
                                           BadCase{"FItemClassID = 1 2", rerr::BadArguments, "1 2"},
                                           BadCase{"FName = 'open", rerr::BadArguments, "'open"},
                                           BadCase{"FName = 'a' 'b'", rerr::BadArguments, "'a' 'b'"},
                                           BadCase{"FItemClassID = 3 AND FName = 'x'", rerr::BadArguments, "AND"},
                                           BadCase{"FItem ClassID = 3", rerr::BadArguments, "FItem ClassID"},
                                           BadCase{"FItemClass = 3", rerr::FieldNotFound, "FItemClass"},
                                           BadCase{"[FName] = 'x'", rerr::BadArguments, "[FName]"}),
                         testsupport::RowNames());

TEST(Recordset, FindRejectsWhatItDoesNotSupport)
{
    const auto made = itemClasses();
    const Variant rs(made);
    automation::call(rs, "MoveNext");
    // A direction of -1 is refused and named, a fourth argument of 2 is refused, and a negative
    // skip is refused; a text skip raises 13. None of these moves the cursor.
    expectError(rerr::BadArguments, [&] { automation::call(rs, "Find", "FItemClassID = 1", 0, -1); }, {"-1"});
    expectError(rerr::BadArguments, [&] { automation::call(rs, "Find", "FItemClassID = 1", 0, 1, 2); });
    expectError(rerr::BadArguments, [&] { automation::call(rs, "Find", "FItemClassID = 1", -1); }, {"-1"});
    expectError(13, [&] { automation::call(rs, "Find", "FItemClassID = 1", "x"); });
    EXPECT_EQ(positionOf(*made), 2);
    // An Empty fourth argument is accepted, and record 2 matches at once, so the position stays 2.
    automation::call(rs, "Find", "FItemClassID = 2", 0, 1, Variant());
    EXPECT_EQ(positionOf(*made), 2) << "an empty start and the forward direction are accepted";
}

TEST(Recordset, UnknownFieldsRaiseNamingTheField)
{
    const Variant rs(itemClasses());
    expectError(rerr::FieldNotFound, [&] { automation::get(rs, "Fields", "FItemID"); }, {"FItemID"});
    expectError(rerr::FieldNotFound, [&] { automation::get(rs, "Collect", "FItemID"); }, {"FItemID"});
    // Names are matched without trimming, so a trailing space makes the field unknown.
    expectError(rerr::FieldNotFound, [&] { automation::get(rs, "", "FITEMCLASSID "); }, {"FITEMCLASSID "});
}

TEST(Recordset, CloneHasItsOwnPosition)
{
    const auto original = itemClasses();
    const Variant rs(original);
    // Find from record 1 moves the original to record 3.
    automation::call(rs, "Find", "FItemClassID = 3");
    ASSERT_EQ(positionOf(*original), 3);

    const Variant clone = automation::call(rs, "Clone");
    const auto cloned = std::dynamic_pointer_cast<Recordset>(clone.toObject());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, original);
    // The clone does not take over the original's position.
    EXPECT_EQ(positionOf(*cloned), 1) << "a clone starts at the first record";
    EXPECT_EQ(automation::get(clone, "RecordCount"), Variant(5));

    int walked = 0;
    for (automation::call(clone, "MoveFirst"); !automation::get(clone, "EOF").toBool();
         automation::call(clone, "MoveNext"))
        ++walked;
    EXPECT_EQ(walked, 5);
    EXPECT_EQ(positionOf(*original), 3) << "walking the clone leaves the original where it was";

    automation::call(rs, "MoveNext");
    // The clone ended at EOF after its walk, and it stays there when the original moves.
    EXPECT_TRUE(cloned->eof()) << "moving the original leaves the clone where it was";
    EXPECT_EQ(positionOf(*original), 4);

    const auto second = cloned->clone();
    EXPECT_EQ(positionOf(*second), 1) << "a clone of a clone at the end starts at the first record too";
}

TEST(Recordset, CloneOutlivesTheOriginalAndItsFields)
{
    Variant field;
    std::shared_ptr<Recordset> copy;
    {
        auto original = itemClasses();
        // The field is taken while original stands on record 1, so it reads that record's name.
        field = automation::get(Variant(original), "Fields", "FName");
        copy = original->clone();
    }
    copy->moveLast();
    // The copy has its own cursor over the same rows, and the last record's name is empty text.
    EXPECT_EQ(copy->value("FName"), Variant(""));
    EXPECT_EQ(field.toString(), "客户") << "a field keeps its recordset alive";
}

TEST(Recordset, DirectApi)
{
    Recordset rs({"FITEMCLASSID", "FName"}, {{1, "客户"}, {3, "职员"}});
    // recordCount returns an int while fieldCount returns a size_t, hence the two literal forms.
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.fieldCount(), 2u);
    // Field positions are 0-based in the C++ API, unlike the 1-based record numbers that
    // positionOf reports.
    EXPECT_EQ(rs.fieldName(1), "FName");
    EXPECT_EQ(rs.fieldIndex("fname"), 1u);
    // find returns whether a record matched and leaves the cursor on it, here record 2.
    EXPECT_TRUE(rs.find("FItemClassID = 3"));
    EXPECT_EQ(rs.value("FName"), Variant("职员"));
    // From record 2 no later record has id 1, so the search ends at EOF and returns false.
    EXPECT_FALSE(rs.find("FItemClassID = 1")) << "forward only";
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.find("FItemClassID = 3")) << "a search from the end finds nothing";
    rs.moveFirst();
    EXPECT_EQ(rs.value(std::size_t{0}), Variant(1));
    rs.moveNext();
    rs.moveNext();
    // Two moveNext calls from record 1 reach EOF, and a third one raises.
    expectError(rerr::NoCurrentRecord, [&] { rs.moveNext(); });
    // The error names the field that was read.
    expectError(rerr::NoCurrentRecord, [&] { (void)rs.value("FName"); }, {"FName"});
}

TEST(Recordset, RejectsMalformedData)
{
    // A row shorter than the field list is refused, and the description gives its 1-based row
    // number.
    expectError(automation::err::InvalidCall, [] { (void)Recordset({"A", "B"}, {{1, 2}, {3}}); }, {"Row 2"});
    // Field names are matched in any case, so two names that differ only in case are refused,
    // naming the second one.
    expectError(automation::err::InvalidCall, [] { (void)Recordset({"FName", "FNAME"}, {}); }, {"FNAME"});
}

}  // namespace
