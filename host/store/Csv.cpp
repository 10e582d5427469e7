#include "store/Csv.h"

namespace store {

std::vector<CsvRecord> parseCsv(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    std::size_t line = 1;
    record.line = 1;
    bool quoted = false;        // inside a quoted field
    bool wasQuoted = false;     // the current field was quoted (text after it is an error)
    bool fieldStarted = false;  // anything of the current record has been read

    const auto endField = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        const bool blank = !fieldStarted && record.fields.empty();
        if (!blank) {
            endField();
            records.push_back(std::move(record));
        }
        record = CsvRecord{};
        record.line = line + 1;
        fieldStarted = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == '\n')
                    ++line;
                field.push_back(c);
            }
            continue;
        }
        switch (c) {
        case ',':
            endField();
            fieldStarted = true;
            break;
        case '\r':
            // CRLF ends the line at its LF; a CR alone ends it here.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break;
            endRecord();
            ++line;
            break;
        case '\n':
            endRecord();
            ++line;
            break;
        case '"':
            if (!field.empty() || wasQuoted)
                throw CsvError(line, "a quote inside an unquoted field");
            quoted = true;
            fieldStarted = true;
            break;
        default:
            if (wasQuoted)
                throw CsvError(line, "text after the closing quote of a field");
            field.push_back(c);
            fieldStarted = true;
            break;
        }
    }
    if (quoted)
        throw CsvError(record.line, "a quoted field is not closed");
    if (fieldStarted || !record.fields.empty()) {
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

namespace {

// A spreadsheet takes a cell that starts with one of these for a formula.
bool startsLikeAFormula(std::string_view text)
{
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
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
