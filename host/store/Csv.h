#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// One record of a CSV text and the line it starts on (1-based).
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// A text that breaks the CSV rules, with the line where the record began.
class CsvError final : public std::runtime_error {
public:
    CsvError(std::size_t line, const std::string& message) : std::runtime_error(message), m_line(line) {}
    std::size_t line() const noexcept { return m_line; }

private:
    std::size_t m_line;
};

// The longest record a reader takes, in bytes of the text: fields, quotes and
// separators. A record of a ledger or budget file is a few hundred bytes; one
// mebibyte leaves room for any name and keeps the reader's memory small.
inline constexpr std::size_t kMaxCsvRecord = 1 << 20;

// Reads comma-separated records from a stream one at a time, in memory that
// does not grow with the stream, by the rules of parseCsv. A record longer
// than kMaxCsvRecord is refused (CsvError) as soon as it gets there, so that
// the memory stays the same whatever a file holds.
class CsvReader final {
public:
    explicit CsvReader(std::istream& in);

    // Reads the next record into record (its fields replaced); false at the
    // end of the stream. A text that breaks the rules throws CsvError.
    bool next(CsvRecord& record);
    // The bytes of the stream read so far.
    std::uint64_t bytesRead() const noexcept { return m_consumed + m_pos; }

private:
    static constexpr int kEnd = -1;
    int get();
    int peek();
    bool fill();

    std::istream& m_in;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_consumed = 0;  // bytes of the buffers before this one
    std::size_t m_line = 1;
    bool m_started = false;
};

// Reads comma-separated records: fields in double quotes may hold commas,
// line breaks and doubled quotes; lines end in LF, CRLF or CR; a UTF-8 byte
// order mark at the start is skipped; blank lines are skipped.
std::vector<CsvRecord> parseCsv(std::string_view text);

// The field as CSV writes it: quoted when it holds a comma, a quote or a line
// break.
std::string csvField(std::string_view field);

// A text field (a number, a name, never an amount) as CSV writes it for a
// spreadsheet: a text starting with '=', '+', '-', '@', a tab or a carriage
// return, which a spreadsheet would run as a formula, gets a leading
// apostrophe, and so does a text that starts with an apostrophe itself, so
// that plainText reads every one back. Amounts are written as numbers, never
// through here, so "-1.50" stays a negative amount.
std::string csvTextField(std::string_view text);

// Undoes csvTextField on a field read: a leading apostrophe before '=', '+',
// '-', '@', a tab, a carriage return or another apostrophe is dropped; any
// other text is kept whole.
std::string plainText(std::string field);

}  // namespace store
