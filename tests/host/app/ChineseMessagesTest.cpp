// budget-host in a Chinese session (--lang CHS): its own messages, the
// ledger's refusals and the approval's states reach a person in Chinese,
// with the values (numbers, names, a file and line) kept as they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "HostRun.h"
#include "support/StoreFixture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using hosttest::HostRun;

// A run of four lower-case English words: a sentence left untranslated.
// Command and option names, values and file names never make one.
std::string englishLeft(const std::string& text)
{
    static const std::regex sentence("[a-z]+ [a-z]+ [a-z]+ [a-z]+");
    std::smatch found;
    return std::regex_search(text, found, sentence) ? found.str() : std::string();
}

bool hasChinese(const std::string& text)
{
    // The CJK ideographs U+4E00 to U+9FFF open with the bytes E4 to E9 in UTF-8.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0xE4 && static_cast<unsigned char>(c) <= 0xE9)
            return true;
    return false;
}

class ChineseMessages : public ::testing::Test {
protected:
    void SetUp() override { storetest::copyDemoLedger(ledger()); }

    fs::path ledger() const { return m_dir.path() / "demo.sqlite"; }
    HostRun run(std::vector<std::string> args, bool chinese = true)
    {
        if (chinese)
            args.insert(args.begin(), {"--lang", "CHS"});
        return hosttest::runHost(m_dir.path(), ledger(), args);
    }

    testsupport::TempDir m_dir{"chinese-messages"};
};

TEST_F(ChineseMessages, EveryMessageOfTheCommandsMostUsedIsChinese)
{
    // A budget file whose third line names an account the ledger lacks.
    const fs::path badFile = m_dir.path() / "bad.csv";
    {
        const HostRun exported = run({"export-budgets"}, false);
        ASSERT_EQ(exported.status, 0) << exported.err;
        std::istringstream lines(exported.out);
        std::string header, first, second;
        std::getline(lines, header);
        std::getline(lines, first);
        std::getline(lines, second);
        const auto comma = second.find(',', second.find(',') + 1);
        second = second.substr(0, comma + 1) + "9999" + second.substr(second.find(',', comma + 1));
        std::ofstream(badFile) << header << "\n" << first << "\n" << second << "\n";
    }
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;     // on out or err, Chinese with its values
        const char* english;  // the English it replaces, never shown
    } cases[] = {
        // The approval: refusal reasons and state words.
        {{"--user", "director", "approval", "6602", "approve", "--all"}, 0,
         "6602.03 2025：未变 草稿（只有已提交的预算才能审批；此预算为草稿）", "only a submitted budget"},
        {{"--user", "director", "approval", "6602.03", "approve"}, 1,
         "没有做任何更改：科目 6602.03 2025 年：只有已提交的预算才能审批；此预算为草稿", "nothing was changed"},
        {{"approval", "6602", "approve"}, 1, "用户 \"manager\"：审批预算需要权限 approve", "takes the right"},
        {{"approval", "6602", "submit", "--all"}, 0, "6602.01 2025：草稿 -> 已提交", "were moved by"},
        {{"approval", "6602", "status", "--all"}, 0, "6602.01\t2025\t已提交\tmanager\t", "submitted"},
        {{"approval", "6602", "sign"}, 2, "approval 只接受", "not \"sign\""},
        // A refused import of budgets: the file and line stay.
        {{"import-budgets", badFile.string()}, 1, "bad.csv:3: 科目 9999 不存在", "does not exist"},
        {{"import-budgets", "--dry-run", badFile.string()}, 1, "bad.csv:3: 科目 9999 不存在", "does not exist"},
        // Postings, overruns, users, copies, spreads, the check and help.
        {{"--user", "clerk", "post", "6602.02", "3", "D", "10"}, 1,
         "凭证分录未经检查：科目 6602.02 差旅费 需要核算项目类别", "needs an item"},
        {{"--user", "clerk", "post", "1001", "3", "D", "10"}, 0, "已过账 1001 2025/3 D 10.00 RMB（本位币 10.00）",
         "posted"},
        {{"control", "6602", "--on-exceed", "often"}, 2, "--on-exceed 只能是 stop、warn 或 ignore，而不是 \"often\"",
         "is stop, warn or ignore"},
        {{"users", "grant", "nobody", "budgets"}, 1, "\"nobody\" 不是本账套的用户", "is not a user"},
        {{"--user", "clerk", "users", "add", "ann"}, 1, "用户 \"clerk\" 不能管理本账套的用户（需要权限 users）",
         "may not manage"},
        {{"copy-budgets", "--from", "2025", "--to", "2025"}, 1, "2025 年的预算不能复制到同一年", "cannot be copied"},
        {{"spread", "1001", "--measure", "balance", "--amount", "1200", "--dry-run"}, 0,
         "分摊到第 1 至 12 期，在结转到第 1 期的余额", "nothing was written"},
        {{"--user", "clerk", "post", "1001", "3", "D", "1,000"}, 2,
         "金额 \"1,000\" 含有逗号（小数逗号或千位分隔符）：金额用 \".\" 作小数点", "holds a comma"},
        {{"report", "--format", "xlsx"}, 2, "report --format xlsx 需要 -o FILE", "the file to write"},
        {{"check"}, 0, "每个余额和年度合计都等于其凭证分录之和", "equals the sum"},
        {{"help"}, 0, "用法：budget-host", "the account list"},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const auto& a : c.args)
            command += a + " ";
        const HostRun r = run(c.args);
        const std::string said = r.out + r.err;
        EXPECT_EQ(r.status, c.status) << command << "\n" << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << command << "\n" << said;
        EXPECT_EQ(said.find(c.english), std::string::npos) << command << "\n" << said;
        EXPECT_TRUE(hasChinese(said)) << command << "\n" << said;
        EXPECT_EQ(englishLeft(said), "") << command << "\n" << said;
    }
}

TEST_F(ChineseMessages, AnotherLanguageKeepsTheEnglishAndDataKeepItsPunctuation)
{
    const HostRun english = run({"--lang", "EN", "--user", "director", "approval", "6602.03", "approve"}, false);
    EXPECT_NE(english.err.find("nothing was changed: account 6602.03 2025: only a submitted budget can be approved; "
                               "this budget is draft"),
              std::string::npos)
        << english.err;
    // A budget file written in a Chinese session is the file an English one writes.
    const HostRun plain = run({"export-budgets"}, false);
    const HostRun chinese = run({"export-budgets"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(chinese.out, plain.out);
}

}  // namespace
