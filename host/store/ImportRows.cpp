/*
 * Reads one CSV file of an import for RowSource. Opening refuses folders, unreadable files and
 * UTF-16, then compares the header line (trailing spaces dropped) with the expected names. Each
 * later row must have as many fields as the header and is cleaned by cleanRow. next reads rows
 * directly, or, after readAhead, takes them from batches that a reading thread fills; both threads
 * share the ready and spare queues under one mutex and condition variable. restart stops that
 * thread before reopening the file.
 */
#include "store/ImportRows.h"

#include "store/FileFields.h"
#include "store/Text.h"

#include <filesystem>

namespace store::detail {

[[noreturn]] void rowError(const std::string& path, std::size_t line, const std::string& message)
{
    throw StoreError(ErrorKind::Import, path + ":" + std::to_string(line) + ": " + message);
}

namespace {

std::string join(const std::vector<std::string_view>& names)
{
    std::string text;
    // The comma goes before every name but the first, so {"year","period"} gives "year,period".
    for (const auto name : names)
        text += (text.empty() ? "" : ",") + std::string(name);
    return text;
}

// Drops the blanks at both ends of a field, in place.
void trimBlanks(std::string& text)
{
    // Only space and tab count as blanks: "  42\t" becomes "42", while a no-break space or newline
    // stays.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    text.erase(0, start);
}

// Every field of a row is text both stores keep as it is (no NUL, valid
// UTF-8); blanks around numbers and codes are not part of them (names are
// kept as written); a field that a spreadsheet export guarded against
// formulas is read back plain.
void cleanRow(const std::string& path, CsvRecord& row, const std::vector<std::string_view>& header)
{
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
        std::string& f = row.fields[k];
        // The fallback is the 1-based position of a field past the header's columns.
        const auto name = [&] { return k < header.size() ? std::string(header[k]) : std::to_string(k + 1); };
        if (f.find('\0') != std::string::npos)
            rowError(path, row.line, "the field " + name() + " holds a NUL character");
        if (!validUtf8(f))
            rowError(path, row.line, "the field " + name() + " is not valid UTF-8 text");
        // Only the column named "name" keeps its blanks, so a leading apostrophe there is
        // unwrapped only when it is the very first character.
        if (k >= header.size() || header[k] != "name")
            trimBlanks(f);
        if (!f.empty() && f.front() == '\'')
            f = plainText(std::move(f));
    }
}

}  // namespace

void RowSource::restart()
{
    // With no path, or no row asked for yet, the file still stands at its first row and nothing is
    // reopened.
    if (m_path.empty() || !m_started)
        return;
    // The reading thread owns the reader, so it stops first; the reader goes before the stream it
    // reads, and clear resets eof and fail bits so the stream can open again.
    stopReadingAhead();
    m_started = false;
    m_reader.reset();
    m_in.close();
    m_in.clear();
    open();
}

void RowSource::open()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    // The error_code form makes an unknown path answer false here, and the open below then refuses
    // it.
    if (std::filesystem::is_directory(m_path, ec))
        throw StoreError(ErrorKind::Import, m_path + ": is a folder, not a CSV file");
    m_in.open(m_path, std::ios::binary);
    if (!m_in)
        throw StoreError(ErrorKind::Import, m_path + ": cannot be read");
    // A size that cannot be found, as for a pipe, counts as 0.
    m_size = std::filesystem::file_size(m_path, ec);
    if (ec)
        m_size = 0;
    // Runs before the reader takes the stream, on the bytes still unread.
    refuseUtf16();
    m_reader.emplace(m_in);
    CsvRecord first;
    if (!read(first))
        rowError(m_path, 1, "the header line is missing; expected " + join(m_header));
    // UTF-16 without a byte order mark: every other byte of the header's
    // letters is NUL.
    for (const auto& f : first.fields)
        if (f.find('\0') != std::string::npos)
            refuseAsUtf16("its header line holds NUL bytes");
    for (auto& f : first.fields)
        while (!f.empty() && f.back() == ' ')
            f.pop_back();
    if (first.fields != std::vector<std::string>(m_header.begin(), m_header.end()))
        rowError(m_path, first.line, "the header line must read " + join(m_header));
}

bool RowSource::next(CsvRecord& row)
{
    // Cleared first so a posting made for an earlier row is never given for this one.
    m_made = nullptr;
    if (!m_thread.joinable())
        return readRow(row);
    // A failure or end stored in a batch surfaces only once all its rows are taken; the used batch
    // goes back to spare, and the notify wakes a reader waiting for room.
    while (m_taken == m_current.count) {
        if (m_current.failure)
            std::rethrow_exception(m_current.failure);
        if (m_current.end)
            return false;
        std::unique_lock lock(m_mutex);
        m_spare.push_back(std::move(m_current));
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_ready.empty(); });
        m_current = std::move(m_ready.front());
        m_ready.pop_front();
        m_taken = 0;
        // bytesRead then counts only batches handed out, not those still ahead.
        m_bytesTaken = m_current.bytesRead;
    }
    if (m_current.made[m_taken])
        m_made = &m_current.postings[m_taken];
    // A swap, so that the row's strings go back to be filled again.
    std::swap(row, m_current.rows[m_taken++]);
    return true;
}

void RowSource::readAhead(MakePosting make)
{
    // Only the first call starts the thread; a later call, or a file that was never opened, does
    // nothing.
    if (m_thread.joinable() || !m_reader)
        return;
    m_make = std::move(make);
    m_started = true;
    m_current = {};
    m_taken = 0;
    m_bytesTaken = m_reader->bytesRead();
    m_stop = false;
    m_thread = std::thread([this] { readBatches(); });
}

bool RowSource::readRow(CsvRecord& row)
{
    // Marks the file as read so restart knows to reopen it.
    m_started = true;
    if (!m_reader || !read(row))
        return false;
    if (row.fields.size() != m_header.size())
        rowError(m_path, row.line,
                 "expected " + std::to_string(m_header.size()) + " fields, found " + std::to_string(row.fields.size()));
    cleanRow(m_path, row, m_header);
    return true;
}

void RowSource::readBatches()
{
    constexpr std::size_t kRowsPerBatch = 4096;
    // At most two batches wait ready, so memory stays near three or four batches of 4096 rows
    // however large the file.
    constexpr std::size_t kBatchesAhead = 2;
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || m_ready.size() < kBatchesAhead; });
            if (m_stop)
                return;
            if (!m_spare.empty()) {
                batch = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        // A reused batch keeps its strings' capacity; every flag in made is cleared so no stale
        // posting is given.
        batch.count = 0;
        batch.failure = nullptr;
        batch.end = false;
        batch.rows.resize(kRowsPerBatch);
        batch.made.assign(kRowsPerBatch, 0);
        if (m_make)
            batch.postings.resize(kRowsPerBatch);
        try {
            while (batch.count < kRowsPerBatch && !batch.end) {
                CsvRecord& row = batch.rows[batch.count];
                if (!readRow(row)) {
                    batch.end = true;
                    break;
                }
                if (m_make)
                    batch.made[batch.count] =
                        forRow(m_path, row.line, [&] { return m_make(row.fields, batch.postings[batch.count]); });
                ++batch.count;
            }
        } catch (...) {
            // The rows before the failing one stay in the batch and are still given by next before
            // it rethrows.
            batch.failure = std::current_exception();
        }
        batch.bytesRead = m_reader->bytesRead();
        // The thread ends after its last batch; the join waits for stopReadingAhead.
        const bool last = batch.end || batch.failure;
        {
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(batch));
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

void RowSource::stopReadingAhead()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the mutex so the thread's wait cannot miss it; queues are cleared only after
        // the join.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_make = nullptr;
    m_made = nullptr;
    m_ready.clear();
    m_spare.clear();
    m_current = {};
    m_taken = 0;
}

void RowSource::refuseUtf16()
{
    const auto first = m_in.peek();
    // FF FE or FE FF is a UTF-16 mark; any other start with FF or FE is refused as not UTF-8.
    if (first != 0xFF && first != 0xFE)
        return;
    m_in.get();
    if (m_in.peek() == (first == 0xFF ? 0xFE : 0xFF))
        refuseAsUtf16("it starts with a UTF-16 byte order mark");
    throw StoreError(ErrorKind::Import, m_path + ": the file must be UTF-8 text, and its first byte is no UTF-8; "
                                                 "save it as UTF-8");
}

// A CsvError becomes a StoreError naming the file and the line the reader reports.
bool RowSource::read(CsvRecord& row)
{
    try {
        return m_reader->next(row);
    } catch (const CsvError& e) {
        rowError(m_path, e.line(), e.what());
    }
}

}  // namespace store::detail
