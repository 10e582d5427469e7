#pragma once

// The rows of an import's CSV files, private to the store: a file read row
// by row, its header checked when it is opened and every row as it is read,
// or read ahead on a thread of its own (ImportRows.cpp); Import.cpp imports
// them.

#include "store/Csv.h"
#include "store/Ledger.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace store::detail {

// Refuses a row: "path:line: message" (StoreError Import).
[[noreturn]] void rowError(const std::string& path, std::size_t line, const std::string& message);

// Runs what an import does with one row of a file. A refusal of the row
// names the file and the line; a failure of the database itself (a
// read-only file, a lost server) is no fault of the row and passes as it is.
template <class Handle>
decltype(auto) forRow(const std::string& path, std::size_t line, Handle&& handle)
{
    try {
        return handle();
    } catch (const StoreError& e) {
        if (e.kind() == ErrorKind::Import || e.kind() == ErrorKind::Database)
            throw;
        rowError(path, line, e.what());
    }
}

// One CSV file of an import, read row by row: the header line is checked
// when the file is opened, every row as it is read.
class RowSource final {
public:
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    RowSource(std::string path, std::vector<std::string_view> header)
        : m_path(std::move(path)), m_header(std::move(header))
    {
        open();
    }
    ~RowSource() { stopReadingAhead(); }

    // Reads the file again from its first row: the import's transaction
    // runs again from the start after a conflict or a lost connection.
    void restart();

private:
    void open();

public:
    const std::string& path() const noexcept { return m_path; }
    std::uint64_t size() const noexcept { return m_size; }
    std::uint64_t bytesRead() const noexcept
    {
        if (m_thread.joinable())
            return m_bytesTaken;
        return m_reader ? m_reader->bytesRead() : 0;
    }

    // The next row with its fields checked and cleaned; false at the end. A
    // refusal of a row comes after every row before it.
    bool next(CsvRecord& row);

    // The posting that the reading thread made of the row that next gave
    // last, or null when it made none; it stays until the next call of next.
    const Posting* made() const noexcept { return m_made; }

    // Makes a posting of a row's fields, or answers false when it cannot
    // and leaves the row to the caller; a refusal refuses the row.
    using MakePosting = std::function<bool(const std::vector<std::string>&, Posting&)>;

    // From here on the rows are read and checked on a thread of their own,
    // a few thousand ahead of the caller: a large file is then parsed while
    // the ledger writes the rows before. With make, that thread also makes
    // the postings of the rows (see made). The memory stays that of a few
    // batches of rows, whatever the size of the file.
    void readAhead(MakePosting make = {});

private:
    // The next row read from the file itself.
    bool readRow(CsvRecord& row);

    // Rows read ahead, and the bytes of the file read once they are.
    struct Batch {
        std::vector<CsvRecord> rows;
        std::vector<Posting> postings;  // made of the rows whose flag in made is set
        std::vector<char> made;
        std::size_t count = 0;
        std::uint64_t bytesRead = 0;
        std::exception_ptr failure;  // of the row after the others
        bool end = false;
    };

    void readBatches();

    void stopReadingAhead();

    [[noreturn]] void refuseAsUtf16(const std::string& sign) const
    {
        throw StoreError(ErrorKind::Import, m_path + ": the file must be UTF-8 text, and this one is UTF-16 (" + sign +
                                                "); save it as UTF-8");
    }

    // A UTF-16 byte order mark (FF FE or FE FF) starts no UTF-8 file; the
    // bytes FF and FE stand nowhere in UTF-8 text. Read without seeking, so
    // that a file can come through a pipe.
    void refuseUtf16();

    bool read(CsvRecord& row);

    std::string m_path;
    std::vector<std::string_view> m_header;
    std::ifstream m_in;
    // Rows were asked for since the file was opened.
    bool m_started = false;
    std::optional<CsvReader> m_reader;
    std::uint64_t m_size = 0;

    // Reading ahead: the thread owns the reader while it runs.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_ready;   // read, in the order of the file
    std::vector<Batch> m_spare;  // taken, to be filled again
    bool m_stop = false;
    Batch m_current;  // the rows being taken
    MakePosting m_make;
    const Posting* m_made = nullptr;
    std::size_t m_taken = 0;
    std::uint64_t m_bytesTaken = 0;
};

}  // namespace store::detail
