// budget-host chart as a person runs it on a machine without a display: the
// picture is written at its size, never over the ledger's own files, and
// every wrong argument is a message.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using hosttest::HostRun;
using hosttest::readFile;

// Width and height from a PNG file's header; 0, 0 for a file that is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file)
{
    const std::string bytes = readFile(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

class ChartCommand : public ::testing::Test {
protected:
    void SetUp() override { storetest::copyDemoLedger(m_dir.path() / "demo.sqlite"); }

    HostRun run(const std::vector<std::string>& args)
    {
        return hosttest::runHost(m_dir.path(), m_dir.path() / "demo.sqlite", args);
    }

    testsupport::TempDir m_dir{"chart-command"};
};

TEST_F(ChartCommand, WritesThePictureWithoutADisplayInEitherLanguage)
{
    for (const char* lang : {"CHS", "EN"}) {
        const fs::path png = m_dir.path() / (std::string("chart-") + lang + ".png");
        const HostRun r = run({"chart", "1002.02", "--png", png.string(), "--lang", lang, "--measure", "debit"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("saved the chart of 1002.02 to"), std::string::npos) << r.out;
        EXPECT_EQ(pngSize(png), (std::pair<std::uint32_t, std::uint32_t>{1200, 750})) << lang;
        EXPECT_GT(fs::file_size(png), 10000u) << "a drawn chart, not an empty picture";
    }
    // An account kept in every currency: the comprehensive view, or one
    // currency of it.
    EXPECT_EQ(run({"chart", "1122", "--png", (m_dir.path() / "all.png").string()}).status, 0);
    EXPECT_EQ(run({"chart", "1122", "--currency", "USD", "--png", (m_dir.path() / "usd.png").string()}).status, 0);
    // One customer of the account: its own figures, not the account's.
    const fs::path customer = m_dir.path() / "customer.png";
    const fs::path whole = m_dir.path() / "whole.png";
    ASSERT_EQ(run({"chart", "1122", "--currency", "RMB", "--png", whole.string()}).status, 0);
    const HostRun r = run({"chart", "1122", "--currency", "RMB", "--items", "001=01.001", "--png", customer.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(customer), readFile(whole));
}

TEST_F(ChartCommand, AWrongArgumentIsAMessageAndWritesNothing)
{
    const std::string png = (m_dir.path() / "x.png").string();
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"chart", "1001"}, 2, "needs --png FILE"},
        {{"chart", "--png", png}, 2, "needs one account number"},
        {{"chart", "1001", "--png", png, "--measure", "profit"}, 2, "balance, debit or credit"},
        {{"chart", "9999", "--png", png}, 1, "there is no account 9999"},
        {{"chart", "1001", "--png", png, "--currency", "XYZ"}, 1, "there is no currency XYZ"},
        {{"chart", "1001", "--png", png, "--currency", "USD"}, 1, "is not kept in USD"},
        {{"chart", "1001", "--png", (m_dir.path() / "no" / "such" / "x.png").string()}, 1, "cannot write"},
        {{"chart", "1122", "--png", png, "--items", "01.001"}, 2, "class=item pairs"},
        {{"chart", "1122", "--png", png, "--items", "001=99.999"}, 1, "there is no item 99.999"},
        {{"chart", "1122", "--png", png, "--items", "999=01"}, 1, "there is no item class 999"},
    };
    for (const auto& c : cases) {
        const HostRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(png)) << c.says;
    }
}

// The picture never replaces one of the ledger's own files, whatever the name
// or link that leads to it; the ledger is left as it was and adds up.
TEST_F(ChartCommand, ThePictureNeverReplacesTheLedgersOwnFiles)
{
    const fs::path ledger = m_dir.path() / "demo.sqlite";
    fs::create_symlink(ledger, m_dir.path() / "chart.png");
    const std::string before = readFile(ledger);
    for (const std::string& file : {ledger.string(), ledger.string() + "-wal", (m_dir.path() / "chart.png").string()}) {
        const HostRun r = run({"chart", "1001", "--png", file});
        EXPECT_EQ(r.status, 1) << file << ": " << r.err;
        EXPECT_NE(r.err.find(file + " is the ledger's own file; name another file"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(ledger), before) << file;
        EXPECT_FALSE(fs::exists(ledger.string() + "-wal")) << file;
    }
    const HostRun check = run({"check"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
