#include "services/ClientMessages.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <vector>

#include "services/ResourceLoader.h"
#include "services/Resources.h"
#include "services/SharedProperties.h"

namespace host {

// A translation whose English text holds values: the literal parts around
// them, which value stands in each gap, and the Chinese with its {n}.
struct MessagePattern {
    std::vector<std::string> literals;  // one more than slots
    std::vector<int> slots;             // 1 to 9
    std::string chinese;
    std::size_t literalSize = 0;
    // Only punctuation around the values ("{1}: {2}"): a joint of sentences,
    // which applies only when one of its values is translated, so a line of
    // data keeps its own punctuation.
    bool joint = true;
    bool list = false;  // "{1}; {2}": sentences one after another
};

struct MessagePatterns {
    std::shared_ptr<const Catalog> catalog;  // whole texts
    std::vector<MessagePattern> patterns;    // the outer sentences first
};

namespace {

// What joins the sentences of a list.
constexpr std::string_view kListJoint = "; ";

// "{1}" to "{9}" at text[i]: the value's number, else 0.
int slotAt(std::string_view text, std::size_t i)
{
    if (i + 2 < text.size() && text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}')
        return text[i + 1] - '0';
    return 0;
}

std::shared_ptr<const MessagePatterns> loadPatterns()
{
    static std::mutex mutex;
    static std::shared_ptr<const MessagePatterns> loaded;
    static bool looked = false;
    std::lock_guard lock(mutex);
    if (looked)
        return loaded;
    looked = true;
    const std::filesystem::path file = resourceDir() / "lang" / "host.CHS.po";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return nullptr;
    auto patterns = std::make_shared<MessagePatterns>();
    patterns->catalog = Catalog::load(file);
    for (const auto& [english, chinese] : patterns->catalog->entries()) {
        MessagePattern p;
        p.chinese = chinese;
        std::string literal;
        for (std::size_t i = 0; i < english.size(); ++i) {
            if (const int slot = slotAt(english, i)) {
                p.literals.push_back(literal);
                p.literalSize += literal.size();
                literal.clear();
                p.slots.push_back(slot);
                i += 2;
            } else {
                literal += english[i];
            }
        }
        p.literals.push_back(literal);
        p.literalSize += literal.size();
        for (const std::string& l : p.literals)
            p.joint = p.joint && std::none_of(l.begin(), l.end(), [](char c) {
                          return std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80);
                      });
        p.list = p.literals == std::vector<std::string>{"", std::string(kListJoint), ""};
        // Two values side by side could split anywhere: such an entry is
        // taken as a whole text only.
        bool adjacent = false;
        for (std::size_t k = 1; k + 1 < p.literals.size(); ++k)
            adjacent = adjacent || p.literals[k].empty();
        if (!p.slots.empty() && !adjacent)
            patterns->patterns.push_back(std::move(p));
    }
    // The sentence that opens with the longest fixed words is the outer one
    // ("budget-host: {1}" around "user {1} is not a user of this ledger");
    // then the one with the most fixed words.
    std::stable_sort(patterns->patterns.begin(), patterns->patterns.end(),
                     [](const MessagePattern& a, const MessagePattern& b) {
                         if (a.literals.front().size() != b.literals.front().size())
                             return a.literals.front().size() > b.literals.front().size();
                         return a.literalSize > b.literalSize;
                     });
    loaded = patterns;
    return loaded;
}

// The longest line a pattern is tried on: a message with its values.
constexpr std::size_t kLongestMessage = 2000;
// How deep values are translated in turn; values found deeper stay as they are.
constexpr int kDeepest = 8;

// Whether text from pos on matches the pattern from value k on (the literal
// before it already read); the values in values, the shortest value first,
// so "{1}: {2}" splits at the first ": ". translate has checked that text
// ends with the last literal.
bool matchFrom(const MessagePattern& p, std::string_view text, std::size_t pos, std::size_t k,
               std::vector<std::string_view>& values)
{
    if (k == p.slots.size())
        return pos == text.size();
    if (k + 1 == p.slots.size()) {  // the last value runs to the last literal
        const std::size_t end = text.size() - p.literals.back().size();
        if (end <= pos)
            return false;
        values.push_back(text.substr(pos, end - pos));
        return true;
    }
    const std::string& next = p.literals[k + 1];
    for (std::size_t end = text.find(next, pos + 1); end != std::string_view::npos; end = text.find(next, end + 1)) {
        values.push_back(text.substr(pos, end - pos));
        if (matchFrom(p, text, end + next.size(), k + 1, values))
            return true;
        values.pop_back();
    }
    return false;
}

std::string translate(const MessagePatterns& all, std::string_view text, int depth);

// Whether every bracket the value opens it closes as well.
bool balanced(std::string_view value)
{
    int open = 0;
    for (const char c : value) {
        open += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (open < 0)
            return false;
    }
    return open == 0;
}

// The translation of text by pattern p, or nothing. withLists: a value may
// hold a list of sentences ("a; b"); else such a match is none.
std::optional<std::string> byPattern(const MessagePatterns& all, const MessagePattern& p, std::string_view text,
                                     int depth, bool withLists)
{
    const std::string& first = p.literals.front();
    const std::string& last = p.literals.back();
    if (text.size() < p.literalSize || text.substr(0, first.size()) != first ||
        text.substr(text.size() - last.size()) != last)
        return std::nullopt;
    std::vector<std::string_view> values;
    if (!matchFrom(p, text, first.size(), 0, values))
        return std::nullopt;
    std::vector<std::string> translated;
    bool changed = false;
    for (const std::string_view value : values) {
        if (!withLists && value.find(kListJoint) != std::string_view::npos)
            return std::nullopt;
        if (!balanced(value))  // cut inside brackets: another reading of the text
            return std::nullopt;
        // A list only gets shorter: its parts do not count as depth.
        translated.push_back(translate(all, value, p.list ? depth : depth + 1));
        changed = changed || translated.back() != value;
    }
    if (p.joint && !changed)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < p.chinese.size(); ++i) {
        if (const int slot = slotAt(p.chinese, i)) {
            // The slot's value, found by its number among the English slots.
            for (std::size_t k = 0; k < p.slots.size(); ++k)
                if (p.slots[k] == slot) {
                    out += translated[k];
                    break;
                }
            i += 2;
        } else {
            out += p.chinese[i];
        }
    }
    return out;
}

// A whole text, else the first pattern whose values are single sentences;
// else a list of sentences is cut at its first "; " (each part looked up in
// turn), else the first pattern with a list in a value.
std::string translate(const MessagePatterns& all, std::string_view text, int depth)
{
    if (text.empty())
        return {};
    if (const std::string* whole = all.catalog->find(text))
        return *whole;
    if (depth > kDeepest)
        return std::string(text);
    // Patterns of one line read a message; a text of many lines (the help)
    // is read only by a pattern of many lines, its values kept as they are.
    // Tried on pages of text, the ways of splitting them would multiply
    // without end.
    if (text.find('\n') != std::string_view::npos || text.size() > kLongestMessage) {
        for (const MessagePattern& p : all.patterns)
            if (std::any_of(p.literals.begin(), p.literals.end(),
                            [](const std::string& l) { return l.find('\n') != std::string::npos; }))
                if (auto out = byPattern(all, p, text, kDeepest, true))
                    return *out;
        return std::string(text);
    }
    for (const MessagePattern& p : all.patterns)
        if (auto out = byPattern(all, p, text, depth, false))
            return *out;
    for (const MessagePattern& p : all.patterns)
        if (p.list)
            if (auto out = byPattern(all, p, text, depth, true))
                return *out;
    for (const MessagePattern& p : all.patterns)
        if (auto out = byPattern(all, p, text, depth, true))
            return *out;
    return std::string(text);
}

}  // namespace

ClientMessages::ClientMessages(std::string_view language)
{
    if (isChineseLanguage(language))
        m_patterns = loadPatterns();
}

std::string ClientMessages::operator()(std::string_view english) const
{
    if (!m_patterns)
        return std::string(english);
    return translate(*m_patterns, english, 0);
}

TranslatedLines::TranslatedLines(std::ostream& target, ClientMessages messages)
    : m_target(target), m_messages(std::move(messages))
{
}

TranslatedLines::~TranslatedLines()
{
    if (!m_line.empty())
        m_target << (m_prompted ? m_line : m_messages(m_line));
    m_target.flush();
}

void TranslatedLines::emitLine()
{
    m_target << (m_prompted ? m_line : m_messages(m_line)) << '\n';
    m_line.clear();
    m_prompted = false;
}

TranslatedLines::int_type TranslatedLines::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n')
        emitLine();
    else
        m_line += traits_type::to_char_type(c);
    return c;
}

std::streamsize TranslatedLines::xsputn(const char* s, std::streamsize n)
{
    for (std::streamsize i = 0; i < n; ++i)
        overflow(traits_type::to_int_type(s[i]));
    return n;
}

int TranslatedLines::sync()
{
    // A prompt waits for an answer on the same line: it goes out now; so does
    // a line of progress that returns to its start.
    const std::string_view line = m_line;
    if (line.find('\r') != std::string_view::npos) {
        m_target << m_line;
        m_line.clear();
        m_prompted = true;
    }
    if (!m_prompted && line.size() > 2 && line.ends_with(": ") && line != "budget-host: ") {
        m_target << m_messages(line.substr(0, line.size() - 2)) << ": ";
        m_line.clear();
        m_prompted = true;
    }
    m_target.flush();
    return 0;
}

TranslatedStream::TranslatedStream(std::ostream& stream, std::string_view language) : m_stream(stream)
{
    ClientMessages messages(language);
    if (!messages.active())
        return;
    m_was = stream.rdbuf();
    m_original = std::make_unique<std::ostream>(m_was);
    m_lines = std::make_unique<TranslatedLines>(*m_original, std::move(messages));
    stream.rdbuf(m_lines.get());
}

TranslatedStream::~TranslatedStream()
{
    if (!m_lines)
        return;
    m_stream.rdbuf(m_was);
    m_lines.reset();
}

}  // namespace host
