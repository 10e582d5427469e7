// The translation files (gettext PO, the Chinese source text as the key) and
// the text helpers of the component's translation.
//
// Input: a mode byte. Mode 0 reads the rest as a PO file: it loads or is
// refused with run-time error 5, nothing else. Mode 1 reads the rest as
// lines, source text and translation in turn, writes them as a PO file and
// loads it: every pair must be found again. Mode 2 fills the blanks of the
// first line with the following lines and strips blanks.

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "automation/Error.h"
#include "lang/LangText.h"
#include "services/ResourceLoader.h"

namespace {

// A file with the given content that lives in memory only, for the reader,
// which takes a path.
class MemoryFile final {
public:
    explicit MemoryFile(const std::string& content) : m_fd(::memfd_create("po", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            fuzz::fail("memfd_create", __FILE__, __LINE__);
        for (std::size_t done = 0; done < content.size();) {
            const ssize_t n = ::write(m_fd, content.data() + done, content.size() - done);
            if (n <= 0)
                fuzz::fail("write", __FILE__, __LINE__);
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

std::shared_ptr<const host::Catalog> load(const std::string& content)
{
    const MemoryFile file(content);
    try {
        return host::Catalog::load(file.path());
    } catch (const automation::Error& e) {
        FUZZ_CHECK(e.number() == automation::err::InvalidCall);
        return nullptr;
    }
}

// The text as a PO string literal.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// UTF-8 without control characters other than the tab: no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool validUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second >= 0x90))
            return false;
        i += n;
    }
    return true;
}

void checkPairs(fuzz::Input& in)
{
    std::map<std::string, std::string> pairs;
    while (!in.empty()) {
        const std::string source = in.text();
        const std::string translation = in.text();
        if (source.empty() || translation.empty() || !validUtf8(source) || !validUtf8(translation))
            continue;
        pairs.emplace(source, translation);
    }
    std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (const auto& [source, translation] : pairs)
        po += "\nmsgid " + quoted(source) + "\nmsgstr " + quoted(translation) + "\n";
    const auto catalog = load(po);
    FUZZ_CHECK(catalog != nullptr);
    FUZZ_CHECK(catalog->size() == pairs.size());
    for (const auto& [source, translation] : pairs) {
        const std::string* found = catalog->find(source);
        FUZZ_CHECK(found && *found == translation);
    }
}

void checkTextHelpers(fuzz::Input& in)
{
    const std::string text = in.text();
    const std::string a = in.text(), b = in.text(), c = in.text();
    // Each blank "{n}" is filled once; a text without braces stays as it is.
    const std::string filled = budget::FillIn(text, {a, b, c});
    if (text.find('{') == std::string::npos)
        FUZZ_CHECK(filled == text);
    FUZZ_CHECK(budget::FillIn(text, {}) == text);

    for (const bool leading : {true, false}) {
        std::string stripped = text;
        const std::int32_t count = budget::StripBlanks(stripped, leading);
        FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) + stripped.size() == text.size());
        const std::string blanks(static_cast<std::size_t>(count), ' ');
        FUZZ_CHECK((leading ? blanks + stripped : stripped + blanks) == text);
        FUZZ_CHECK(stripped.empty() || (leading ? stripped.front() : stripped.back()) != ' ');
    }
    const std::string trimmed = budget::TrimBlanks(text);
    FUZZ_CHECK(text.find(trimmed) != std::string::npos);
    FUZZ_CHECK(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    switch (in.byte() % 3) {
    case 0:
        load(in.rest());
        break;
    case 1:
        checkPairs(in);
        break;
    default:
        checkTextHelpers(in);
        break;
    }
    return 0;
}
