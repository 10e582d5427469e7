// Exact amounts, the CSV reader and the masking of passwords in addresses.
#include "support/StoreExpect.h"

#include "store/Amount.h"
#include "store/Csv.h"
#include "store/Ledger.h"
#include "store/PgAddress.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <sstream>
#include <string_view>

namespace {

using store::Cents;

struct AmountCase {
    const char* text;
    std::optional<Cents> cents;
};

TEST(Amount, ReadsDecimalTextExactly)
{
    const AmountCase cases[] = {
        {"0", 0},
        {"12", 1200},
        {"-12.5", -1250},
        {"+3.07", 307},
        {"  1234.56 ", 123456},
        {".5", 50},
        {"5.", 500},
        {"0.1", 10},
        {"0.005", 1},  // halves round away from zero
        {"-0.005", -1},
        {"0.00499999", 0},
        {"2.675", 268},  // read as decimal text, not through a double
        {"9999999999999.99", 999999999999999},
        {"-9999999999999.994", -999999999999999},
        {"1E+3", 100000},
        {"1.5e-1", 15},
        {"12345678901234567.8", std::nullopt},  // 19 digits of cents do not fit
        {"1234567890123456.78", 123456789012345678},
        {"1e40", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"12,5", std::nullopt},
        {"1 000", std::nullopt},
        {"1e", std::nullopt},
        {"--1", std::nullopt},
        {".", std::nullopt},
        {"0x10", std::nullopt},
        // Rounding up must not carry past the 18 digits the reader takes.
        {"9999999999999999.995", std::nullopt},
        {"-9999999999999999.995", std::nullopt},
        {"9999999999999999.994", 999999999999999999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::parseAmount(c.text), c.cents) << '"' << c.text << '"';
}

TEST(Amount, WritesTwoDecimalsAndReadsBack)
{
    EXPECT_EQ(store::formatCents(0), "0.00");
    EXPECT_EQ(store::formatCents(5), "0.05");
    EXPECT_EQ(store::formatCents(-5), "-0.05");
    EXPECT_EQ(store::formatCents(-123456), "-1234.56");
    EXPECT_EQ(store::formatCents(store::kMaxFigure), "9999999999999.99");
    EXPECT_EQ(store::formatCents(std::numeric_limits<Cents>::min()), "-92233720368547758.08");
    for (const Cents v : {Cents{0}, Cents{1}, Cents{-99}, Cents{123456789}, -store::kMaxFigure})
        EXPECT_EQ(store::parseAmount(store::formatCents(v)), v);
    EXPECT_EQ(store::centsToDouble(7), 0.07);
    EXPECT_TRUE(store::withinFigureRange(store::kMaxFigure));
    EXPECT_FALSE(store::withinFigureRange(store::kMaxFigure + 1));
}

TEST(Csv, ReadsQuotedFieldsAndTellsTheLines)
{
    const auto rows = store::parseCsv("\xEF\xBB\xBF"
                                      "a,b,c\r\n"
                                      "\n"
                                      "\"x, y\",\"say \"\"hi\"\"\",\n"
                                      "\"two\nlines\",2,3\n"
                                      "last,,");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].line, 1u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows[1].line, 3u);
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"x, y", "say \"hi\"", ""}));
    EXPECT_EQ(rows[2].line, 4u);
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"two\nlines", "2", "3"}));
    EXPECT_EQ(rows[3].line, 6u);
    EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"last", "", ""}));

    // The reader fills one record again and again: a shorter record after a
    // longer one keeps nothing of it.
    const auto uneven = store::parseCsv("a,a field longer than a short string,c\n\"d\"\ne,\n,\n");
    ASSERT_EQ(uneven.size(), 4u);
    EXPECT_EQ(uneven[1].fields, (std::vector<std::string>{"d"}));
    EXPECT_EQ(uneven[2].fields, (std::vector<std::string>{"e", ""}));
    EXPECT_EQ(uneven[3].fields, (std::vector<std::string>{"", ""}));
}

TEST(Csv, RefusesBrokenQuotes)
{
    const std::pair<const char*, std::size_t> broken[] = {
        {"a,b\n\"open,c\nd,e\n", 2},
        {"a,b\nx\"y,z\n", 2},
        {"a\n\n\"q\"tail,b\n", 3},
    };
    for (const auto& [text, line] : broken) {
        try {
            store::parseCsv(text);
            ADD_FAILURE() << "refused: " << text;
        } catch (const store::CsvError& e) {
            EXPECT_EQ(e.line(), line) << text;
        }
    }
}

TEST(Csv, LinesEndInLfCrlfOrCr)
{
    for (const char* text : {"a,b\nc,d\n", "a,b\r\nc,d\r\n", "a,b\rc,d\r", "a,b\r\rc,d"}) {
        const auto rows = store::parseCsv(text);
        ASSERT_EQ(rows.size(), 2u) << text;
        EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"c", "d"}));
    }
    EXPECT_EQ(store::parseCsv("a\rb\rc").back().line, 3u);
    EXPECT_EQ(store::parseCsv("\"x\ry\"\n").front().fields.front(), "x\ry") << "a quoted CR is text";
}

// A stream is read in blocks: a record, a quoted field, a doubled quote or a
// CRLF that straddles the end of a block reads as it would in one piece, and
// every line is counted.
TEST(Csv, AStreamReadsAlikeAcrossItsBlocks)
{
    for (const std::size_t pad : {65530u, 65531u, 65532u, 65533u, 65534u, 65535u, 65536u}) {
        const std::string longField(pad, 'x');
        const std::string text = "h1,h2\r\n" + longField + ",\"q\"\"\"\r\n\"a\nb\",c\r\n" + "last,1\r\n";
        std::istringstream in(text);
        store::CsvReader reader(in);
        std::vector<store::CsvRecord> rows;
        store::CsvRecord record;
        while (reader.next(record))
            rows.push_back(record);
        ASSERT_EQ(rows.size(), 4u) << pad;
        EXPECT_EQ(rows[1].fields, (std::vector<std::string>{longField, "q\""})) << pad;
        EXPECT_EQ(rows[2].line, 3u) << pad;
        EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"a\nb", "c"})) << pad;
        EXPECT_EQ(rows[3].line, 5u) << pad;
        EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"last", "1"})) << pad;
        EXPECT_EQ(reader.bytesRead(), text.size());
    }
}

// Texts guarded against spreadsheet formulas read back as they were, and
// none starts like a formula once written.
TEST(Csv, TextFieldsRoundTripWithoutFormulas)
{
    for (const std::string text : {"=HYPERLINK(\"http://x\")", "+1", "-C01", "@SUM(A1)", "\t=1+2", "\r=1+2", "\tC01",
                                   "'", "'s", "''=", "'\t", "plain", "", "a,b", "1002.01", "'=x", "x\t=1"}) {
        const std::string written = store::csvTextField(text);
        const auto rows = store::parseCsv(written + "\n");
        const std::string read = rows.empty() ? std::string() : rows[0].fields.at(0);
        EXPECT_EQ(store::plainText(read), text) << written;
        EXPECT_TRUE(read.empty() || std::string_view("=+-@\t\r").find(read.front()) == std::string_view::npos)
            << written;
    }
    EXPECT_EQ(store::plainText("'s-Hertogenbosch"), "'s-Hertogenbosch") << "an apostrophe before a letter is kept";
    EXPECT_EQ(store::plainText("' x"), "' x") << "an apostrophe before a blank is kept";
    EXPECT_EQ(store::csvTextField("x\t=1"), "x\t=1") << "a tab inside a text is no formula start";
}

TEST(Csv, QuotesWhatNeedsIt)
{
    EXPECT_EQ(store::csvField("plain"), "plain");
    EXPECT_EQ(store::csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(store::csvField("say \"x\""), "\"say \"\"x\"\"\"");
    EXPECT_EQ(store::csvField("two\nlines"), "\"two\nlines\"");
}

// What libpq itself reads as the password of an address; nothing when it
// reads none or refuses the address.
std::optional<std::string> libpqPassword(const std::string& address)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (error)
        PQfreemem(error);
    std::optional<std::string> password;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
        if (std::string_view(o->keyword) == "password" && o->val && *o->val)
            password = o->val;
    PQconninfoFree(options);
    return password;
}

struct AddressCase {
    const char* address;
    const char* shown;
    const char* secret;  // the password as its writer meant it; "" for none
    bool refused;        // libpq would not read it as the password: refused before connecting
};

const AddressCase kAddresses[] = {
    {"postgresql://budget:s3cret@db.example:5432/ledger", "postgresql://budget:***@db.example:5432/ledger", "s3cret",
     false},
    {"postgres://u:p%40ss@h/db?sslmode=require", "postgres://u:***@h/db?sslmode=require", "p@ss", false},
    {"postgresql://u:Pa%2Fss@host/db", "postgresql://u:***@host/db", "Pa/ss", false},
    {"postgresql://u@h/db?password=s3cret&sslmode=require", "postgresql://u@h/db?password=***&sslmode=require",
     "s3cret", false},
    {"postgresql:///db?host=/tmp&password=xyzzy", "postgresql:///db?host=/tmp&password=***", "xyzzy", false},
    // Unencoded characters that end the user:password part early.
    {"postgresql://pw2:Pa#ss?wd@host/db", "postgresql://pw2:***@host/db", "Pa#ss?wd", false},
    {"postgresql://pw2:Pa?ss#wd@host/db?sslmode=disable", "postgresql://pw2:***@host/db?sslmode=disable", "Pa?ss#wd",
     false},
    {"postgresql://u:pa/ss@host/db", "postgresql://u:***@host/db", "pa/ss", true},
    {"postgresql://u:12/34@host/db", "postgresql://u:***@host/db", "12/34", true},
    {"postgresql://u:pa%zzss@host/db", "postgresql://u:***@host/db", "pa%zzss", true},
    // The ledger's own setting beside a password, through a pooler.
    {"postgresql://anna:s3cret@127.0.0.1:6432/ledger?pooled=1", "postgresql://anna:***@127.0.0.1:6432/ledger?pooled=1",
     "s3cret", false},
    {"host=pool dbname=ledger user=anna password=Geheim-4 pooled=1",
     "host=pool dbname=ledger user=anna password=*** pooled=1", "Geheim-4", false},
    // The parameter in other spellings.
    {"postgresql://u@host/db?PASSWORD=Geheim-1", "postgresql://u@host/db?PASSWORD=***", "Geheim-1", true},
    {"postgresql://u@host/db?pass%77ord=Geheim-2", "postgresql://u@host/db?pass%77ord=***", "Geheim-2", false},
    {"postgresql://u:one-pw@host/db?password=two-pw", "postgresql://u:***@host/db?password=***", "two-pw", false},
    // key=value connection strings, as libpq reads them.
    {"host=db.example dbname=ledger user=u password=Geheim-3", "host=db.example dbname=ledger user=u password=***",
     "Geheim-3", false},
    {"host=db password = 'se cret\\'s' dbname=ledger", "host=db password = *** dbname=ledger", "se cret's", false},
    {"dbname=ledger password=a\\ b", "dbname=ledger password=***", "a b", false},
    // Nothing to mask, and nothing masked that is no password.
    {"postgresql://u@h/db", "postgresql://u@h/db", "", false},
    {"postgresql://host:5432/db?user=me@corp", "postgresql://host:5432/db?user=me@corp", "", false},
    {"host=db dbname=ledger", "host=db dbname=ledger", "", false},
    {"/var/lib/budget/ledger.db", "/var/lib/budget/ledger.db", "", false},
    {"mysql://root:hunter2@host/db", "mysql://root:***@host/db", "hunter2", false},
};

TEST(LedgerAddress, PasswordsAreMaskedAsLibpqReadsThem)
{
    for (const auto& c : kAddresses) {
        SCOPED_TRACE(c.address);
        const std::string shown = store::maskPassword(c.address);
        EXPECT_EQ(shown, c.shown);
        if (*c.secret) {
            EXPECT_EQ(shown.find(c.secret), std::string::npos);
        }
        if (const auto password = libpqPassword(c.address)) {
            EXPECT_EQ(shown.find(*password), std::string::npos) << "libpq reads the password " << *password;
        }
        if (c.refused) {
            const std::string said =
                storetest::refusal([&] { store::openLedger(c.address); }, store::ErrorKind::Invalid);
            EXPECT_FALSE(storetest::holds(said, c.secret)) << said;
            EXPECT_TRUE(storetest::holds(said, c.shown)) << said;
        }
    }
}

TEST(LedgerAddress, KeyValueStringsArePostgresAddresses)
{
    EXPECT_TRUE(store::isPostgresAddress("host=db.example dbname=ledger"));
    EXPECT_TRUE(store::isPostgresAddress("  dbname = ledger"));
    EXPECT_TRUE(store::isPostgresAddress("postgres://h/db"));
    EXPECT_FALSE(store::isPostgresAddress("/tmp/a=b.sqlite"));
    EXPECT_FALSE(store::isPostgresAddress("./host=x"));
    EXPECT_FALSE(store::isPostgresAddress("sqlite:host=x"));
    EXPECT_FALSE(store::isPostgresAddress("ledger.sqlite"));
    EXPECT_FALSE(store::isPostgresAddress("mysql://h/db"));
}

// "pooled" is the ledger's own word in an address: it is taken out before
// libpq reads the rest, which stays as written.
TEST(LedgerAddress, ThePoolSettingIsTakenOutOfTheAddress)
{
    const struct {
        const char* address;
        const char* rest;
        bool pooled;
        bool malformed;
    } cases[] = {
        {"postgresql://u@h:6432/ledger?pooled=1", "postgresql://u@h:6432/ledger", true, false},
        {"postgresql://u@h/ledger?sslmode=require&pooled=true&connect_timeout=3",
         "postgresql://u@h/ledger?sslmode=require&connect_timeout=3", true, false},
        {"postgresql://u@h/ledger?POOLED=off", "postgresql://u@h/ledger", false, false},
        {"postgresql://a,b/ledger?target_session_attrs=any", "postgresql://a,b/ledger?target_session_attrs=any", false,
         false},
        {"postgres://h/ledger?pooled=maybe", "postgres://h/ledger", false, true},
        {"host=h port=6432 pooled=yes dbname=ledger", "host=h port=6432 dbname=ledger", true, false},
        {"host=h password='a pooled=1 b' dbname=ledger", "host=h password='a pooled=1 b' dbname=ledger", false,
         false},
    };
    for (const auto& c : cases) {
        const auto setting = store::detail::takePoolSetting(c.address);
        EXPECT_EQ(setting.address, c.rest) << c.address;
        EXPECT_EQ(setting.pooled, c.pooled) << c.address;
        EXPECT_EQ(setting.malformed, c.malformed) << c.address;
    }
    // A value that is no yes or no is refused before any connection is made.
    const std::string said =
        storetest::refusal([] { store::openLedger("postgresql://nobody@127.0.0.1:1/ledger?pooled=maybe"); },
                           store::ErrorKind::Invalid);
    EXPECT_TRUE(storetest::holds(said, "pooled")) << said;
}

}  // namespace
