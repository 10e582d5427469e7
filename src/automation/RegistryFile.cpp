/*
 * Reads, edits and writes the INI-style class registry: load checks the file's trust and passes
 * its text to parse, which builds an ordered list of sections with their key/value pairs; find,
 * value, set and remove work on that list in memory, and save writes it back through text. A
 * read-modify-write holds a RegistryLock across load, the edits and save.
 */
#include "automation/RegistryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "automation/Error.h"
#include "automation/FileTrust.h"
#include "automation/Variant.h"

namespace automation {

namespace {
// Trailing carriage returns are dropped too, so a file with CRLF line ends parses like one with
// LF.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}
}  // namespace

std::filesystem::path RegistryFile::defaultPath()
{
    if (const char* p = std::getenv("BUDGET_REGISTRY"); p && *p)
        return p;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".config";
    else
        // A shared temporary folder would let another local user plant the
        // registry and the libraries it names.
        throw Error(err::CannotCreateObject,
                    "No class registry file: BUDGET_REGISTRY, XDG_CONFIG_HOME and HOME are all unset; set one of "
                    "them (a shared temporary folder is never used)");
    return base / "budget" / "classes.ini";
}

RegistryFile RegistryFile::load(const std::filesystem::path& path)
{
    std::error_code ec;
    // A path that does not exist, or whose existence cannot be checked (exists then returns false
    // with ec set), gives an empty registry.
    if (!std::filesystem::exists(path, ec))
        return RegistryFile{};
    // The registry decides which libraries the process loads.
    requireTrustedFile(path, "class registry file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in || in.bad())
        throw Error(err::CannotCreateObject, "Class registry file " + path.string() + " cannot be read");
    return parse(content.str(), path.string());
}

RegistryFile RegistryFile::parse(std::string_view text, const std::string& origin)
{
    RegistryFile file;
    int number = 0;
    while (!text.empty()) {
        // A last line without a newline gets npos from find, which min clips to the text's end;
        // remove_prefix then takes the line plus its newline, or just the rest.
        const std::size_t newline = std::min(text.find('\n'), text.size());
        const std::string_view t = trim(text.substr(0, newline));
        text.remove_prefix(std::min(newline + 1, text.size()));
        // Comments and blank lines are counted too, so the line in a damage message matches the
        // file as an editor shows it.
        ++number;
        if (t.empty() || t.front() == '#' || t.front() == ';')
            continue;
        const auto damaged = [&](const char* why) {
            return Error(err::CannotCreateObject, "Class registry file " + origin + " is damaged at line " +
                                                      std::to_string(number) + " (" + why + "): " + std::string(t));
        };
        if (t.front() == '[') {
            // The name is what lies between the first and last characters, trimmed: "[ CLSID:{x}
            // ]" gives "CLSID:{x}", while "[" or "[]" leave it empty and are refused.
            const std::string_view name = t.size() >= 2 ? trim(t.substr(1, t.size() - 2)) : std::string_view{};
            if (t.back() != ']' || name.empty())
                throw damaged("a section name must be written [name]");
            file.m_sections.push_back(Section{std::string(name), {}});
            continue;
        }
        const auto eq = t.find('=');
        // The split is at the first '=', so a value may hold '=': "Library=a=b" gives key
        // "Library" and value "a=b"; a line without '=' or with nothing before it is refused.
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(t.substr(0, eq));
        if (key.empty())
            throw damaged("expected key=value");
        if (file.m_sections.empty())
            throw damaged("a value outside any section");
        file.m_sections.back().values.emplace_back(std::string(key), std::string(trim(t.substr(eq + 1))));
    }
    return file;
}

std::string RegistryFile::text() const
{
    std::ostringstream out;
    out << "# Class registry: programmatic identifiers and the libraries that serve them.\n";
    for (const auto& s : m_sections) {
        out << '[' << s.name << "]\n";
        for (const auto& [k, v] : s.values)
            out << k << '=' << v << '\n';
    }
    return out.str();
}

void RegistryFile::save(const std::filesystem::path& path) const
{
    const std::string content = text();
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    // The process id in the temporary name keeps two processes saving at once from writing the
    // same temporary file.
    const std::filesystem::path temp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << content;
        f.flush();
        if (!f)
            throw Error(err::CannotCreateObject, "Class registry file " + temp.string() + " cannot be written");
    }
    // Readable by all, writable by its owner alone, whatever the umask:
    // load refuses a registry that others may write.
    std::error_code ec;
    std::filesystem::permissions(temp,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // The temporary copy is deleted so it does not linger beside the registry, and the old
        // registry stays as it was.
        std::filesystem::remove(temp, ec);
        throw Error(err::CannotCreateObject, "Class registry file " + path.string() + " cannot be replaced");
    }
}

const RegistryFile::Section* RegistryFile::find(std::string_view section) const
{
    // The first section whose name matches without case wins, so with two sections of one name
    // value and set only see the first.
    for (const auto& s : m_sections)
        if (equalsNoCase(s.name, section))
            return &s;
    return nullptr;
}

std::optional<std::string> RegistryFile::value(std::string_view section, std::string_view key) const
{
    if (const Section* s = find(section))
        for (const auto& [k, v] : s->values)
            if (equalsNoCase(k, key))
                return v;
    return std::nullopt;
}

void RegistryFile::set(std::string_view section, std::string_view key, std::string_view value)
{
    // Only what the file reads back as written: one line each, no blanks
    // around (the reader drops them), and a key that no reader takes for a
    // section, a comment or a key=value split elsewhere.
    const auto refuse = [&](const char* what, std::string_view text) {
        return Error(err::CannotCreateObject,
                     std::string("Class registry: ") + what + " \"" + std::string(text) + "\" cannot be written");
    };
    const auto oneLine = [](std::string_view text) {
        return text.find('\n') == std::string_view::npos && trim(text) == text;
    };
    if (section.empty() || !oneLine(section))
        throw refuse("the section name", section);
    // A '=' anywhere would move the split on reading, and '#', ';' or '[' at the start would make
    // a comment or a header: "#x" is refused, "x#" allowed.
    if (key.empty() || !oneLine(key) || key.find('=') != std::string_view::npos || key.find_first_of("#;[") == 0)
        throw refuse("the key", key);
    if (!oneLine(value))
        throw refuse("the value", value);
    Section* target = const_cast<Section*>(find(section));
    if (!target) {
        m_sections.push_back(Section{std::string(section), {}});
        target = &m_sections.back();
    }
    // A key found without regard to case keeps its spelling and place; only its value changes.
    for (auto& [k, v] : target->values)
        if (equalsNoCase(k, key)) {
            v = value;
            return;
        }
    target->values.emplace_back(std::string(key), std::string(value));
}

bool RegistryFile::remove(std::string_view section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (equalsNoCase(it->name, section)) {
            // Only the first section of that name is erased.
            m_sections.erase(it);
            return true;
        }
    return false;
}

RegistryLock::RegistryLock(const std::filesystem::path& registry)
{
    std::error_code ec;
    if (registry.has_parent_path())
        std::filesystem::create_directories(registry.parent_path(), ec);
    // The lock sits on a separate .lock file because save replaces the registry by rename, and a
    // lock on the old file would not cover the new one.
    const std::string lockPath = registry.string() + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_EX waits until any other holder releases; a failed open or lock leaves m_fd at -1 and
    // raises 429.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
        throw Error(err::CannotCreateObject, "Class registry file " + registry.string() + " cannot be locked");
}

RegistryLock::~RegistryLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing releases the lock
}

}  // namespace automation
