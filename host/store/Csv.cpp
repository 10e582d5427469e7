#include "store/Csv.h"

#include <istream>
#include <sstream>

namespace store {

CsvReader::CsvReader(std::istream& in) : m_in(in), m_buffer(1 << 16) {}

bool CsvReader::fill()
{
    m_consumed += m_end;
    m_pos = 0;
    m_end = 0;
    if (!m_in)
        return false;
    m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_end = static_cast<std::size_t>(m_in.gcount());
    return m_end > 0;
}

int CsvReader::get()
{
    if (m_pos == m_end && !fill())
        return kEnd;
    return static_cast<unsigned char>(m_buffer[m_pos++]);
}

int CsvReader::peek()
{
    if (m_pos == m_end && !fill())
        return kEnd;
    return static_cast<unsigned char>(m_buffer[m_pos]);
}

bool CsvReader::next(CsvRecord& record)
{
    if (!m_started) {
        m_started = true;
        // A UTF-8 byte order mark is no part of the first field.
        if (peek() == 0xEF && m_end - m_pos >= 3 && m_buffer[m_pos + 1] == '\xBB' && m_buffer[m_pos + 2] == '\xBF')
            m_pos += 3;
    }
    // The strings of the record's fields are filled again, so that a reader
    // of many records keeps its memory rather than asking for it anew.
    std::vector<std::string>& fields = record.fields;
    std::size_t fieldsEnded = 0;
    const auto field = [&]() -> std::string& {
        if (fieldsEnded == fields.size())
            fields.emplace_back();
        return fields[fieldsEnded];
    };
    field().clear();
    bool quoted = false;        // inside a quoted field
    bool wasQuoted = false;     // the current field was quoted (text after it is an error)
    bool fieldStarted = false;  // anything of the current record has been read
    record.line = m_line;
    // The bytes of the record so far: a record past kMaxCsvRecord is refused
    // before it can fill memory.
    std::size_t size = 0;
    const auto grow = [&] {
        if (++size > kMaxCsvRecord)
            throw CsvError(record.line, "the row is longer than " + std::to_string(kMaxCsvRecord) +
                                            " bytes; no row of a ledger file is that long");
    };

    const auto endField = [&] {
        ++fieldsEnded;
        field().clear();
        wasQuoted = false;
    };
    // The record's fields, without the one begun after the last.
    const auto ended = [&] {
        fields.resize(fieldsEnded);
        return fieldsEnded > 0;
    };
    for (;;) {
        // The plain bytes of an unquoted field go in at once, up to the next
        // byte that means something.
        if (!quoted && !wasQuoted && m_pos < m_end) {
            std::size_t run = m_pos;
            while (run < m_end) {
                const char b = m_buffer[run];
                if (b == ',' || b == '\n' || b == '\r' || b == '"')
                    break;
                ++run;
            }
            if (run > m_pos) {
                const std::size_t count = run - m_pos;
                if (size + count > kMaxCsvRecord) {
                    size = kMaxCsvRecord;
                    grow();
                }
                size += count;
                field().append(m_buffer.data() + m_pos, count);
                m_pos = run;
                fieldStarted = true;
                continue;
            }
        }
        const int c = get();
        if (c == kEnd) {
            if (quoted)
                throw CsvError(record.line, "a quoted field is not closed");
            if (!fieldStarted) {
                fields.clear();
                return false;
            }
            endField();
            return ended();
        }
        if (quoted) {
            grow();
            if (c == '"') {
                if (peek() == '"') {
                    field().push_back('"');
                    ++m_pos;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == '\n')
                    ++m_line;
                field().push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c != '\r' && c != '\n')
            grow();
        switch (c) {
        case ',':
            endField();
            fieldStarted = true;
            break;
        case '\r':
        case '\n':
            // CRLF ends the line at its LF; a CR alone ends it here.
            if (c == '\r' && peek() == '\n')
                break;
            ++m_line;
            if (fieldStarted) {
                endField();
                return ended();
            }
            // A blank line holds no record.
            record.line = m_line;
            break;
        case '"':
            if (!field().empty() || wasQuoted)
                throw CsvError(m_line, "a quote inside an unquoted field");
            quoted = true;
            fieldStarted = true;
            break;
        default:
            if (wasQuoted)
                throw CsvError(m_line, "text after the closing quote of a field");
            field().push_back(static_cast<char>(c));
            fieldStarted = true;
            break;
        }
    }
}

std::vector<CsvRecord> parseCsv(std::string_view text)
{
    std::istringstream in{std::string(text)};
    CsvReader reader(in);
    std::vector<CsvRecord> records;
    CsvRecord record;
    while (reader.next(record))
        records.push_back(record);
    return records;
}

namespace {

// A spreadsheet takes a cell that starts with one of these for a formula; a
// tab or a carriage return before the formula is passed over by some.
bool startsLikeAFormula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

}  // namespace

std::string csvTextField(std::string_view text)
{
    if (startsLikeAFormula(text) || (!text.empty() && text[0] == '\''))
        return csvField("'" + std::string(text));
    return csvField(text);
}

std::string plainText(std::string field)
{
    if (field.size() >= 2 && field[0] == '\'' && (startsLikeAFormula(field.substr(1, 1)) || field[1] == '\''))
        field.erase(0, 1);
    return field;
}

std::string csvField(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace store
