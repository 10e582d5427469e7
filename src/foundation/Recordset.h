#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Object.h"
#include "automation/Variant.h"

namespace foundation {

// Run-time errors raised by recordsets and their fields.
namespace recordsetErr {
inline constexpr std::int32_t BadArguments = 3001;     // a criterion, direction or start that is not understood
inline constexpr std::int32_t NoCurrentRecord = 3021;  // a field read or a move past the end
inline constexpr std::int32_t FieldNotFound = 3265;    // no field of that name
}  // namespace recordsetErr

class Field;

// A read-only, forward-moving recordset: named fields over rows of values.
// The rows are shared, unchanged, between a recordset and its clones; each
// has a position of its own. A new recordset or clone stands on its first
// record. An empty recordset is at its end (EOF) and before its start (BOF)
// at once; as the recordset only moves forward, BOF is otherwise never true.
//
// Field names compare without regard to case ("FItemClassID" finds the field
// "FITEMCLASSID").
//
// Late-bound members:
//   MoveFirst, MoveNext, MoveLast     MoveNext at the end raises 3021; the
//                                     others do nothing on an empty recordset
//   EOF, BOF, RecordCount
//   Fields(name)                      a Field of the current record; the default
//                                     member, so rs("FName") converts to the value
//   Collect(name)                     the value of the field directly
//   Find(criteria [, skipRecords [, direction [, start]]])
//   Clone()                           a new recordset over the same rows
//
// Find searches forward from the current record after skipping skipRecords
// records, and stops on the first record that matches, or at the end when
// none does. A search that starts at the end finds nothing. The criterion is
// `Field = number` or `Field = 'text'` ('' stands for a quote inside the
// text), blanks around each part optional. A number criterion matches a
// numeric value equal to it; a text criterion matches a text or number whose
// text is exactly that text; Null, Empty and objects match nothing. Only the forward direction (1) is known, and no start
// bookmark: anything else, like any other criterion, raises 3001 naming it.
// An unknown field raises 3265 and reading a field at the end 3021.
class Recordset final : public automation::Dispatch<Recordset> {
public:
    static constexpr std::string_view className = "Recordset";
    static void describe(automation::Members<Recordset>& m);

    using Row = std::vector<automation::Variant>;
    static constexpr std::int32_t searchForward = 1;

    // Every row holds one value per field, in field order; a row of another
    // width, or a field name given twice, raises 5.
    Recordset(std::vector<std::string> fieldNames, std::vector<Row> rows);

    std::int32_t recordCount() const noexcept;
    std::size_t fieldCount() const noexcept;
    const std::string& fieldName(std::size_t index) const;
    // The 0-based index of the field of that name (any case); 3265 when unknown.
    std::size_t fieldIndex(std::string_view name) const;

    void moveFirst() noexcept;
    void moveLast() noexcept;
    void moveNext();
    bool eof() const noexcept;
    bool bof() const noexcept;

    // The value of a field in the current record.
    const automation::Variant& value(std::string_view fieldName) const;
    const automation::Variant& value(std::size_t fieldIndex) const;

    // Answers whether a record was found (not at the end).
    bool find(std::string_view criteria, std::int32_t skipRecords = 0);

    std::shared_ptr<Recordset> clone() const;

    // The field object of that name, tracking this recordset's current record.
    // The recordset must be owned by a shared_ptr.
    std::shared_ptr<Field> field(std::string_view name);

private:
    struct Data;
    struct Criterion;
    explicit Recordset(std::shared_ptr<const Data> data) noexcept;

    Criterion parseCriterion(std::string_view criteria) const;
    static bool matches(const Criterion& c, const automation::Variant& value);

    std::shared_ptr<const Data> m_data;
    std::size_t m_position = 0;  // the record count means at the end
};

// One field of a recordset, reading the recordset's current record.
// Late-bound members: Name, Value (the default member).
class Field final : public automation::Dispatch<Field> {
public:
    static constexpr std::string_view className = "Field";
    static void describe(automation::Members<Field>& m);

    Field(std::shared_ptr<const Recordset> recordset, std::size_t index) noexcept;

    const std::string& name() const;
    const automation::Variant& value() const;

private:
    std::shared_ptr<const Recordset> m_recordset;
    std::size_t m_index;
};

}  // namespace foundation
