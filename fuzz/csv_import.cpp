// The CSV reader and the import of ledger files.
//
// Input: a mode byte. Even modes read the rest as a CSV text: every record
// read must be written and read back field for field, and every text field
// must survive the apostrophe that guards it against spreadsheet formulas.
// Odd modes split the rest at NUL bytes into the currency, account, item and
// posting files of an import into a new ledger (their header lines added
// unless the mode has bit 1 set): a refused import names its file and keeps
// nothing, a complete one keeps every row.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "store/Csv.h"
#include "store/Import.h"
#include "store/Ledger.h"
#include "store/StoreError.h"

namespace {

namespace fs = std::filesystem;

void checkCsv(const std::string& text, bool crlf)
{
    std::vector<store::CsvRecord> records;
    try {
        records = store::parseCsv(text);
    } catch (const store::CsvError& e) {
        FUZZ_CHECK(e.line() >= 1);
        return;
    }
    std::string written;
    std::vector<std::vector<std::string>> expected;
    std::size_t line = 0;
    for (const auto& record : records) {
        FUZZ_CHECK(record.line > line);
        FUZZ_CHECK(!record.fields.empty());
        line = record.line;
        // A record of one empty field is a blank line, which readers skip.
        if (record.fields.size() == 1 && record.fields[0].empty())
            continue;
        expected.push_back(record.fields);
        for (std::size_t i = 0; i < record.fields.size(); ++i)
            written += (i ? "," : "") + store::csvTextField(record.fields[i]);
        written += crlf ? "\r\n" : "\n";
    }
    const auto back = store::parseCsv(written);
    FUZZ_CHECK(back.size() == expected.size());
    for (std::size_t r = 0; r < back.size(); ++r) {
        FUZZ_CHECK(back[r].fields.size() == expected[r].size());
        for (std::size_t i = 0; i < back[r].fields.size(); ++i)
            FUZZ_CHECK(store::plainText(back[r].fields[i]) == expected[r][i]);
    }
}

// A place for the ledgers, in memory where the system offers it.
const fs::path& workDir()
{
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path d = base / ("budget-fuzz-import-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(workDir(), ec);
        });
        return d;
    }();
    return dir;
}

// An empty ledger with its fiscal set-up, made once and copied per input.
const fs::path& emptyLedger()
{
    static const fs::path file = [] {
        const fs::path f = workDir() / "empty.sqlite";
        store::createLedger("sqlite:" + f.string(), [](store::Ledger&, store::Writer& w) {
            w.setFiscal({2025, 12});
            const int user = w.addUser("importer");
            w.grantRight(user, store::kRightManageUsers);
            w.grantRight(user, store::kRightPost);
        });
        return f;
    }();
    return file;
}

struct Counts {
    std::size_t currencies, accounts, items, postings;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(store::Ledger& ledger)
{
    std::size_t items = 0;
    for (const auto& c : ledger.itemClasses())
        items += ledger.items(c.id).size();
    return {ledger.currencies().size(), ledger.accounts().size(), items, ledger.postings().size()};
}

void checkImport(fuzz::Input& in, bool withHeaders)
{
    static const char* const kNames[] = {"currencies.csv", "accounts.csv", "items.csv", "postings.csv"};
    static const char* const kHeaders[] = {"number,name,operator,rate\n",
                                           "number,name,parent,kind,currency,item_classes\n",
                                           "class,number,name,kind,parent\n",
                                           "year,period,account,currency,side,amount,local_amount,items\n"};
    store::ImportFiles files;
    std::string* const paths[] = {&files.currencies, &files.accounts, &files.items, &files.postings};
    for (int i = 0; i < 4; ++i) {
        const std::string text = in.text('\0');
        const fs::path path = workDir() / kNames[i];
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (withHeaders ? kHeaders[i] : "") << text;
        *paths[i] = path.string();
    }

    const fs::path ledgerFile = workDir() / "ledger.sqlite";
    fs::copy_file(emptyLedger(), ledgerFile, fs::copy_options::overwrite_existing);
    auto ledger = store::openLedger("sqlite:" + ledgerFile.string());
    const Counts before = countsOf(*ledger);
    try {
        const auto summary = store::importLedger(*ledger, "importer", files);
        FUZZ_CHECK(summary.recorded);  // the ledger holds no budgets
        const Counts after = countsOf(*ledger);
        FUZZ_CHECK(after.currencies == before.currencies + summary.currencies);
        FUZZ_CHECK(after.accounts == before.accounts + summary.accounts);
        FUZZ_CHECK(after.items == before.items + summary.items);
        FUZZ_CHECK(after.postings == before.postings + summary.postings);
    } catch (const store::StoreError& e) {
        FUZZ_CHECK(e.kind() == store::ErrorKind::Import);
        FUZZ_CHECK(std::string(e.what()).find(".csv") != std::string::npos);
        FUZZ_CHECK(countsOf(*ledger) == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    if (mode % 2 == 0)
        checkCsv(in.rest(), mode & 2);
    else
        checkImport(in, !(mode & 2));
    return 0;
}
