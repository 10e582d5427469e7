/*
 * Finds where a database address writes its passwords, masks them for display and collects every
 * form of them for hiding in other text. inspectAddress picks a reader by the address's shape:
 * uriPasswords for anything with "://", keyValuePasswords for a key=value string. It then masks
 * the spans these find and, for a PostgreSQL address, compares them with what libpq itself parses
 * from the address once takePoolSetting has removed the ledger's own "pooled" parameter.
 * hideSecrets later removes the collected secrets from any text, and maskPassword and
 * isPostgresAddress are the entry points the rest of the store uses.
 */
#include "store/PgAddress.h"

#include "store/Ledger.h"

#include "contract/Hex.h"

#include <libpq-fe.h>

#include <algorithm>
#include <optional>

namespace store {

namespace detail {

namespace {

using budget::hexValue;

// A half-open range [begin, end) of the address's characters that holds one password.
struct Span {
    std::size_t begin;
    std::size_t end;
};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool isPgUri(std::string_view address)
{
    return startsWith(address, "postgresql://") || startsWith(address, "postgres://");
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// %XX escapes decoded; a broken escape stays as written.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters that both give a hexValue of 0 or more: "a%2Fb"
        // becomes "a/b", while "%G1" or a trailing "%4" is copied as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// "host=..." : a word, blanks, "=". libpq takes any text holding "=" for a
// connection string; a file path never starts with a bare word and "=".
bool isKeyValueString(std::string_view address)
{
    // Example: "  host = x" answers true; "/tmp/host=x" answers false because '/' is no word
    // character; "host" answers false because no '=' follows.
    std::size_t i = 0;
    while (i < address.size() && isSpace(address[i]))
        ++i;
    const std::size_t keyStart = i;
    while (i < address.size() && isWordChar(address[i]))
        ++i;
    if (i == keyStart)
        return false;
    while (i < address.size() && isSpace(address[i]))
        ++i;
    return i < address.size() && address[i] == '=';
}

// The ports of a URI's host list ("h1:5432,[::1]:5433"): a port that is no
// number means that the ':' began a password with a '/' in it, which ended
// libpq's host part early.
bool hasPortThatIsNoNumber(std::string_view netloc)
{
    // Every comma-separated entry is checked, including an empty one after a trailing comma. For
    // "[::1]:5433" only the text after ']' is searched for a port, so the colons of the IPv6
    // address are not taken for one; "h:5432,h2:ab" answers true.
    std::size_t start = 0;
    while (start <= netloc.size()) {
        const std::size_t end = std::min(netloc.find(',', start), netloc.size());
        std::string_view entry = netloc.substr(start, end - start);
        if (!entry.empty() && entry.front() == '[') {
            const auto close = entry.find(']');
            entry = close == std::string_view::npos ? std::string_view() : entry.substr(close + 1);
        }
        if (const auto colon = entry.find(':'); colon != std::string_view::npos) {
            const std::string_view port = entry.substr(colon + 1);
            if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return true;
        }
        start = end + 1;
    }
    return false;
}

// The password parts of a URI: the one of user:password@ and the values of
// query parameters named "password" in any case and percent-encoding.
void uriPasswords(std::string_view a, std::vector<Span>& spans)
{
    // The callers reach here only for an address holding "://", so start is the first character
    // after the scheme.
    const std::size_t start = a.find("://") + 3;
    // libpq ends user:password at the first '@' before any '/': a '#' or '?'
    // in the password belongs to it.
    std::size_t userEnd = std::string_view::npos;
    if (const auto p = a.find_first_of("@/", start); p != std::string_view::npos && a[p] == '@') {
        userEnd = p;
    } else {
        const std::size_t netlocEnd = std::min(a.find_first_of("/?", start), a.size());
        if (hasPortThatIsNoNumber(a.substr(start, netlocEnd - start))) {
            if (const auto at = a.rfind('@'); at != std::string_view::npos && at > netlocEnd)
                userEnd = at;
        } else if (netlocEnd < a.size() && a[netlocEnd] == '/') {
            // "u:12/34@host/db": an '@' in the path is no database name.
            const auto query = a.find('?', netlocEnd);
            const auto at = a.substr(0, query).rfind('@');
            if (at != std::string_view::npos && at > netlocEnd)
                userEnd = at;
        }
    }
    if (userEnd != std::string_view::npos) {
        // Without a ':' before the '@', find answers npos or a place past userEnd, and no password
        // span is added.
        if (const auto colon = a.find(':', start); colon < userEnd)
            spans.push_back({colon + 1, userEnd});
    }

    // The query is searched for only after the user part, so a '?' inside the password does not
    // start it.
    const auto query = a.find('?', userEnd == std::string_view::npos ? start : userEnd);
    if (query == std::string_view::npos)
        return;
    std::size_t at = query + 1;
    while (at <= a.size()) {
        const std::size_t end = std::min(a.find('&', at), a.size());
        const std::string_view parameter = a.substr(at, end - at);
        if (const auto eq = parameter.find('='); eq != std::string_view::npos) {
            // The parameter's name is decoded before the case-blind comparison, so "Pass%77ord=x"
            // also counts; the span runs from after '=' to the next '&' or the end.
            if (equalsNoCase(percentDecoded(parameter.substr(0, eq)), "password"))
                spans.push_back({at + eq + 1, end});
        }
        at = end + 1;
    }
}

// The password values of a key=value connection string, read as libpq reads
// them: blanks around "=", values in single quotes, backslash escapes.
void keyValuePasswords(std::string_view a, std::vector<Span>& spans, std::vector<std::string>& values)
{
    // Reading stops at the first key with no '=' after it, so pairs after such a key are not
    // searched for passwords.
    std::size_t i = 0;
    const std::size_t n = a.size();
    while (i < n) {
        while (i < n && isSpace(a[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t keyStart = i;
        while (i < n && !isSpace(a[i]) && a[i] != '=')
            ++i;
        const std::string_view key = a.substr(keyStart, i - keyStart);
        while (i < n && isSpace(a[i]))
            ++i;
        if (i >= n || a[i] != '=')
            break;
        ++i;
        while (i < n && isSpace(a[i]))
            ++i;
        // The span covers the value as written, quotes and backslashes included, while value holds
        // it as libpq reads it: for "password = 'a b\'c'" the span is "'a b\'c'" and the value is
        // "a b'c".
        const std::size_t valueStart = i;
        std::string value;
        const bool quoted = i < n && a[i] == '\'';
        if (quoted)
            ++i;
        while (i < n) {
            if (a[i] == '\\' && i + 1 < n) {
                value.push_back(a[i + 1]);
                i += 2;
                continue;
            }
            if (quoted ? a[i] == '\'' : isSpace(a[i]))
                break;
            value.push_back(a[i++]);
        }
        if (quoted && i < n)
            ++i;
        if (equalsNoCase(key, "password")) {
            spans.push_back({valueStart, i});
            values.push_back(std::move(value));
        }
    }
}

// parsed stays false when libpq refuses the text; display then stays empty.
struct LibpqReading {
    bool parsed = false;
    std::optional<std::string> password;
    std::string display;  // key=value form of what libpq read, password masked
};

// A value that is empty or holds a blank, a quote or a backslash is quoted with its quotes and
// backslashes escaped, so the display parses back to the same value: "a b" shows as 'a b' and ""
// as ''.
std::string displayValue(const char* value)
{
    const std::string_view v(value);
    if (!v.empty() && v.find_first_of(" \t\n\r\f\v'\\") == std::string_view::npos)
        return std::string(v);
    std::string out = "'";
    for (const char c : v) {
        if (c == '\'' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "'";
}

LibpqReading readWithLibpq(std::string_view address)
{
    LibpqReading reading;
    char* error = nullptr;
    // libpq's error message is freed unread; a refusal shows only as a null options array. Options
    // whose val is null were not set in the address and are left out of the display.
    PQconninfoOption* options = PQconninfoParse(std::string(address).c_str(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return reading;
    reading.parsed = true;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const std::string_view keyword(o->keyword);
        if (!reading.display.empty())
            reading.display += ' ';
        if (keyword == "password") {
            reading.password = o->val;
            reading.display += "password=***";
        } else {
            reading.display += std::string(keyword) + "=" + displayValue(o->val);
        }
    }
    PQconninfoFree(options);
    return reading;
}

// Whether the secret appears in the text either as written or after percent-decoding.
bool shows(const std::string& text, const std::string& secret)
{
    return text.find(secret) != std::string::npos || percentDecoded(text).find(secret) != std::string::npos;
}

}  // namespace

bool isOtherUri(std::string_view address)
{
    return address.find("://") != std::string_view::npos && !isPgUri(address);
}

AddressSecrets inspectAddress(std::string_view address)
{
    AddressSecrets out;
    std::vector<Span> spans;
    std::vector<std::string> readValues;  // the passwords as libpq should read them
    // An address with "://" is always read as a URI, so a key=value string holding "://" in one of
    // its values is read as a URI, not as key=value pairs.
    const bool uri = address.find("://") != std::string_view::npos;
    const bool keyValue = !uri && isKeyValueString(address);
    if (uri)
        uriPasswords(address, spans);
    else if (keyValue)
        keyValuePasswords(address, spans, readValues);

    // shown is built by copying the text between spans and putting "***" in place of each span, so
    // the spans must be in order of their start.
    std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.begin < y.begin; });
    std::size_t at = 0;
    for (const Span& s : spans) {
        if (s.begin < at)
            continue;  // inside a span already masked
        out.shown.append(address.substr(at, s.begin - at));
        out.shown += "***";
        const std::string written(address.substr(s.begin, s.end - s.begin));
        // A URI password is kept both as written and percent-decoded, because libpq decodes it; a
        // key=value value is kept as written and unescaped.
        if (!written.empty()) {
            out.secrets.push_back(written);
            if (uri)
                readValues.push_back(percentDecoded(written));
        }
        at = s.end;
    }
    out.shown.append(address.substr(at));
    for (const auto& v : readValues)
        if (!v.empty())
            out.secrets.push_back(v);

    // Other URIs and file paths keep the masking done so far; only PostgreSQL addresses are
    // compared with libpq's reading.
    if (!isPgUri(address) && !keyValue)
        return out;

    // libpq's own reading is what a connection would use: its password must
    // not show, and a password written where libpq does not read one is a
    // mistake to report before connecting.
    // "pooled" is the ledger's own setting, which libpq does not know: its
    // reading is of the address without it, as a connection's is.
    const LibpqReading libpq = readWithLibpq(takePoolSetting(address).address);
    const bool written = !spans.empty() && std::any_of(readValues.begin(), readValues.end(),
                                                       [](const std::string& v) { return !v.empty(); });
    if (libpq.password && !libpq.password->empty()) {
        out.secrets.push_back(*libpq.password);
        // When libpq's password can still be found in shown, for example written in a way the
        // readers above missed, shown becomes libpq's key=value display, which masks it.
        if (shows(out.shown, *libpq.password))
            out.shown = libpq.display;
    }
    if (written) {
        // misread is set when libpq refuses the address or reads a password that is none of the
        // values read here.
        const bool sameAsLibpq = libpq.parsed && libpq.password &&
                                 std::find(readValues.begin(), readValues.end(), *libpq.password) != readValues.end();
        out.misread = !sameAsLibpq;
    }
    // Sorted and deduplicated, so a password found both by the readers and by libpq is listed
    // once.
    std::sort(out.secrets.begin(), out.secrets.end());
    out.secrets.erase(std::unique(out.secrets.begin(), out.secrets.end()), out.secrets.end());
    return out;
}

PoolSetting takePoolSetting(std::string_view address)
{
    PoolSetting out;
    // Only these spellings, in any case, are accepted; any other value sets malformed. A false
    // value leaves pooled as it was.
    const auto read = [&](std::string_view value) {
        if (equalsNoCase(value, "1") || equalsNoCase(value, "true") || equalsNoCase(value, "yes") ||
            equalsNoCase(value, "on"))
            out.pooled = true;
        else if (!(equalsNoCase(value, "0") || equalsNoCase(value, "false") || equalsNoCase(value, "no") ||
                   equalsNoCase(value, "off")))
            out.malformed = true;
    };
    if (isPgUri(address)) {
        const std::size_t query = address.find('?');
        if (query == std::string_view::npos) {
            out.address = std::string(address);
            return out;
        }
        std::string kept;
        std::string_view rest = address.substr(query + 1);
        while (true) {
            const std::size_t amp = rest.find('&');
            const std::string_view part = rest.substr(0, amp);
            const std::size_t eq = part.find('=');
            if (eq != std::string_view::npos && equalsNoCase(part.substr(0, eq), "pooled")) {
                read(part.substr(eq + 1));
            } else if (!part.empty()) {
                kept += kept.empty() ? "" : "&";
                kept += part;
            }
            if (amp == std::string_view::npos)
                break;
            rest = rest.substr(amp + 1);
        }
        out.address = std::string(address.substr(0, query));
        if (!kept.empty())
            out.address += "?" + kept;
        return out;
    }
    // key=value pairs, separated by blanks; a quoted value may hold blanks.
    std::size_t i = 0;
    std::string kept;
    while (i < address.size()) {
        while (i < address.size() && isSpace(address[i]))
            ++i;
        const std::size_t start = i;
        bool quoted = false;
        // A quote toggles quoted so that blanks inside a quoted value do not end the pair, and a
        // backslash steps over the character after it. The kept pairs are joined again with single
        // blanks.
        while (i < address.size() && (quoted || !isSpace(address[i]))) {
            if (address[i] == '\\' && i + 1 < address.size())
                ++i;
            else if (address[i] == '\'')
                quoted = !quoted;
            ++i;
        }
        const std::string_view pair = address.substr(start, i - start);
        if (pair.empty())
            break;
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && equalsNoCase(pair.substr(0, eq), "pooled")) {
            read(pair.substr(eq + 1));
            continue;
        }
        kept += kept.empty() ? "" : " ";
        kept += pair;
    }
    out.address = kept;
    return out;
}

// Longer secrets are replaced first so that a secret holding a shorter one is hidden whole: with
// "abc" and "ab", "xabcx" becomes "x***x" and not "x***cx".
std::string hideSecrets(std::string text, const std::vector<std::string>& secrets)
{
    std::vector<std::string> longestFirst = secrets;
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
    for (const auto& secret : longestFirst) {
        if (secret.empty())
            continue;
        // Each search starts after the "***" just written, so the replacement itself is never
        // searched again.
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

}  // namespace detail

// The address as inspectAddress shows it, every password it found replaced by "***".
std::string maskPassword(std::string_view url)
{
    return detail::inspectAddress(url).shown;
}

bool isPostgresAddress(std::string_view address)
{
    if (detail::isPgUri(address))
        return true;
    // A "sqlite:" prefix always means a file, so "sqlite:host=x" names a file even though it looks
    // like a key=value string.
    return address.find("://") == std::string_view::npos && !detail::startsWith(address, "sqlite:") &&
           detail::isKeyValueString(address);
}

}  // namespace store
