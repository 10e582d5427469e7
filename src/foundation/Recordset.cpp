/*
 * Implements a read-only, forward-only recordset over rows fixed at construction, and the Field
 * object that reads one column of it. Field names, rows and a case-insensitive name index live in
 * one Data block held as shared_ptr<const Data>, so clones share it while each Recordset keeps its
 * own position; a position equal to the row count means the end. Find parses its criterion before
 * scanning rows with matches. A Field reads whichever record is current at each call.
 */
#include "foundation/Recordset.h"

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "automation/Error.h"

namespace foundation {

using automation::Args;
using automation::Variant;
using automation::VarType;

struct Recordset::Data {
    std::vector<std::string> fieldNames;
    std::vector<Row> rows;
    std::unordered_map<std::string, std::size_t, automation::NoCaseHash, automation::NoCaseEqual> index;
};

// A parsed Field = value criterion: field is the column, and isText chooses whether text or number
// holds the value.
struct Recordset::Criterion {
    std::size_t field = 0;
    bool isText = false;
    double number = 0.0;
    std::string text;
};

namespace {

[[noreturn]] void raise(std::int32_t number, std::string description)
{
    throw automation::Error(number, std::move(description), std::string(Recordset::className));
}

[[noreturn]] void raiseBadCriterion(std::string_view criteria, std::string_view why)
{
    raise(recordsetErr::BadArguments,
          "Search criterion \"" + std::string(criteria) + "\" is not understood: " + std::string(why));
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Bytes at or above 0x80 count as name characters, so non-ASCII names in multibyte text pass the
// check.
bool isNameChar(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

Recordset::Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows)
{
    // Both checks run before anything is moved into m_data, so a rejected call builds no
    // recordset; the index keys are copies made before fieldNames is moved.
    auto data = std::make_shared<Data>();
    // emplace fails on a name already present in any case, for example "FName" after "fname", and
    // that raises the duplicate error.
    for (std::size_t i = 0; i < fieldNames.size(); ++i)
        if (!data->index.emplace(fieldNames[i], i).second)
            throw automation::Error(automation::err::InvalidCall, "Field name '" + fieldNames[i] + "' is given twice",
                                    std::string(className));
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() != fieldNames.size())
            throw automation::Error(automation::err::InvalidCall,
                                    "Row " + std::to_string(r + 1) + " holds " + std::to_string(rows[r].size()) +
                                        " values for " + std::to_string(fieldNames.size()) + " fields",
                                    std::string(className));
    data->fieldNames = std::move(fieldNames);
    data->rows = std::move(rows);
    m_data = std::move(data);
}

Recordset::Recordset(std::shared_ptr<const Data> data) noexcept : m_data(std::move(data)) {}

std::int32_t Recordset::recordCount() const noexcept
{
    return static_cast<std::int32_t>(m_data->rows.size());
}

std::size_t Recordset::fieldCount() const noexcept
{
    return m_data->fieldNames.size();
}

const std::string& Recordset::fieldName(std::size_t index) const
{
    return m_data->fieldNames.at(index);
}

std::size_t Recordset::fieldIndex(std::string_view name) const
{
    const auto it = m_data->index.find(name);
    if (it == m_data->index.end())
        raise(recordsetErr::FieldNotFound, "The recordset has no field '" + std::string(name) + "'");
    return it->second;
}

void Recordset::moveFirst() noexcept
{
    m_position = 0;
}

void Recordset::moveLast() noexcept
{
    // On an empty recordset this gives 0, which equals the row count, so the recordset stays at
    // its end.
    m_position = m_data->rows.empty() ? 0 : m_data->rows.size() - 1;
}

void Recordset::moveNext()
{
    if (eof())
        raise(recordsetErr::NoCurrentRecord, "MoveNext: the recordset is already at its end");
    ++m_position;
}

bool Recordset::eof() const noexcept
{
    return m_position >= m_data->rows.size();
}

bool Recordset::bof() const noexcept
{
    return m_data->rows.empty();
}

const Variant& Recordset::value(std::string_view fieldName) const
{
    return value(fieldIndex(fieldName));
}

const Variant& Recordset::value(std::size_t fieldIndex) const
{
    if (eof())
        raise(recordsetErr::NoCurrentRecord,
              "No current record to read field '" + fieldName(fieldIndex) + "' from: the recordset is at its end");
    return m_data->rows[m_position].at(fieldIndex);
}

Recordset::Criterion Recordset::parseCriterion(std::string_view criteria) const
{
    // Only the first '=' splits the name from the operand, so "Code = 'a=b'" keeps a=b as the
    // text.
    const auto eq = criteria.find('=');
    if (eq == std::string_view::npos)
        raiseBadCriterion(criteria, "expected Field = value");
    const std::string_view name = trimmed(criteria.substr(0, eq));
    if (name.empty())
        raiseBadCriterion(criteria, "no field name");
    // A name with any other character is reported as an unsupported form: in "Price >= 5" the name
    // part is "Price >".
    for (const char c : name)
        if (!isNameChar(c))
            raiseBadCriterion(criteria, "only Field = value is supported");

    Criterion c;
    const std::string_view operand = trimmed(criteria.substr(eq + 1));
    if (operand.empty())
        raiseBadCriterion(criteria, "no value");
    // A quoted operand is read up to its closing quote, and a doubled quote adds one quote:
    // 'it''s' gives the text it's. A missing closing quote, or anything after it, is rejected.
    if (operand.front() == '\'') {
        std::size_t i = 1;
        bool closed = false;
        while (i < operand.size()) {
            if (operand[i] == '\'') {
                if (i + 1 < operand.size() && operand[i + 1] == '\'') {
                    c.text += '\'';
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            c.text += operand[i++];
        }
        if (!closed || i != operand.size())
            raiseBadCriterion(criteria, "a text value is one quoted text");
        c.isText = true;
    } else {
        std::string_view digits = operand;
        bool negative = false;
        // The sign is removed before from_chars, which does not accept a leading '+', and applied
        // afterwards: "-12.5" parses as 12.5 and stores -12.5.
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        const char* end = digits.data() + digits.size();
        double v = 0.0;
        const auto [ptr, ec] = std::from_chars(digits.data(), end, v, std::chars_format::general);
        // The whole rest must be one finite number, so "12abc", "inf" and an empty rest after a
        // lone sign are all rejected.
        if (digits.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
            raiseBadCriterion(criteria, "the value is neither a number nor a quoted text");
        c.number = negative ? -v : v;
    }
    // The field is looked up last, so a malformed criterion raises 3001 even when its field is
    // also unknown.
    c.field = fieldIndex(name);
    return c;
}

bool Recordset::matches(const Criterion& c, const Variant& value)
{
    switch (value.type()) {
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Double:
    case VarType::Bool:
        // A text criterion compares the number's toString text exactly; a number criterion
        // compares as doubles, Booleans included.
        return c.isText ? value.toString() == c.text : value.toDouble() == c.number;
    case VarType::String:
        return c.isText && value.asString() == c.text;
    default:
        return false;
    }
}

bool Recordset::find(std::string_view criteria, std::int32_t skipRecords)
{
    // The criterion is parsed and the skip checked before the end test, so bad arguments raise
    // even when the recordset is at its end.
    const Criterion c = parseCriterion(criteria);
    if (skipRecords < 0)
        raise(recordsetErr::BadArguments,
              "Find cannot skip a negative number of records (" + std::to_string(skipRecords) + ")");
    const std::size_t n = m_data->rows.size();
    if (m_position >= n)
        return false;
    // The search begins skipRecords rows past the current one: from position 2 with skip 3, the
    // first row tried is 5. A start past the last row tries nothing and leaves the recordset at
    // its end.
    for (std::size_t pos = m_position + static_cast<std::size_t>(skipRecords); pos < n; ++pos) {
        if (matches(c, m_data->rows[pos][c.field])) {
            m_position = pos;
            return true;
        }
    }
    m_position = n;
    return false;
}

std::shared_ptr<Recordset> Recordset::clone() const
{
    // new is used because make_shared cannot reach the private constructor; the clone shares
    // m_data and starts at position 0.
    return std::shared_ptr<Recordset>(new Recordset(m_data));
}

std::shared_ptr<Field> Recordset::field(std::string_view name)
{
    const std::size_t index = fieldIndex(name);
    // shared_from_this gives the Field shared ownership of this recordset, so the field keeps it
    // alive and follows its later moves.
    return std::make_shared<Field>(std::static_pointer_cast<const Recordset>(shared_from_this()), index);
}

void Recordset::describe(automation::Members<Recordset>& m)
{
    // Wraps a void member function as a late-bound member that takes no arguments and answers
    // Empty.
    auto none = [](void (Recordset::*move)()) {
        return [move](Recordset& r, const Args&) {
            (r.*move)();
            return Variant();
        };
    };
    m.method("MoveFirst", 0, 0, none(&Recordset::moveFirst))
        .method("MoveNext", 0, 0, none(&Recordset::moveNext))
        .method("MoveLast", 0, 0, none(&Recordset::moveLast))
        .property("EOF", [](Recordset& r, const Args&) { return Variant(r.eof()); })
        .property("BOF", [](Recordset& r, const Args&) { return Variant(r.bof()); })
        .property("RecordCount", [](Recordset& r, const Args&) { return Variant(r.recordCount()); })
        .property(
            "Fields", [](Recordset& r, const Args& a) { return Variant(r.field(a.string(0))); }, {}, 1)
        .defaultMember("Fields")
        .property(
            "Collect", [](Recordset& r, const Args& a) { return r.value(a.string(0)); }, {}, 1)
        .method("Find", 1, 4,
                [](Recordset& r, const Args& a) {
                    const std::string criteria = a.string(0);
                    // An omitted skip means 0. A direction may be given only as searchForward, and
                    // a start only as Empty.
                    const std::int32_t skip = a.given(1) ? a.int32(1) : 0;
                    if (a.given(2) && a.int32(2) != searchForward)
                        raise(recordsetErr::BadArguments,
                              "Find searches forward only (direction " + a.string(2) + " is not supported)");
                    if (a.given(3) && !a[3].isEmpty())
                        raise(recordsetErr::BadArguments, "Find takes no start bookmark");
                    r.find(criteria, skip);
                    return Variant();
                })
        .method("Clone", 0, 0, [](Recordset& r, const Args&) { return Variant(r.clone()); });
}

Field::Field(std::shared_ptr<const Recordset> recordset, std::size_t index) noexcept
    : m_recordset(std::move(recordset)), m_index(index)
{
}

const std::string& Field::name() const
{
    return m_recordset->fieldName(m_index);
}

const Variant& Field::value() const
{
    // The recordset's current record is read at each call, so this raises 3021 once the recordset
    // is at its end.
    return m_recordset->value(m_index);
}

void Field::describe(automation::Members<Field>& m)
{
    m.property("Name", [](Field& f, const Args&) { return Variant(f.name()); })
        .property("Value", [](Field& f, const Args&) { return f.value(); })
        .defaultMember("Value");
}

}  // namespace foundation
