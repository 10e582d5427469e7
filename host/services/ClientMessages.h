#pragma once

// budget-host's own messages and the ledger's sentences in a session
// language.

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace host {

struct MessagePatterns;

// English is the source of these texts (the commands' messages, the store's
// refusals). In a Chinese session a text is looked up in
// <resources>/lang/host.CHS.po: whole, or by a pattern whose {1} to {9}
// stand for the values the sentence was built with (numbers, names, a
// sentence of its own, which is looked up in turn). A text that no entry
// matches, and every text in another language, stays as it is.
class ClientMessages final {
public:
    explicit ClientMessages(std::string_view language);
    std::string operator()(std::string_view english) const;
    bool active() const { return static_cast<bool>(m_patterns); }

private:
    std::shared_ptr<const MessagePatterns> m_patterns;
};

// A stream buffer that writes each whole line it is given to another stream
// in the session language (ClientMessages). A flush passes on only a prompt
// (text after the last line that ends in ": ", other than the program's name),
// so that a line written in parts is looked up whole; the rest goes on at
// the next line's end or when the buffer is destroyed.
class TranslatedLines final : public std::streambuf {
public:
    TranslatedLines(std::ostream& target, ClientMessages messages);
    ~TranslatedLines() override;
    TranslatedLines(const TranslatedLines&) = delete;
    TranslatedLines& operator=(const TranslatedLines&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void emitLine();
    std::ostream& m_target;
    ClientMessages m_messages;
    std::string m_line;
    bool m_prompted = false;  // the start of the line went out as a prompt
};

// While it lives, what is written to stream in a Chinese session goes
// through TranslatedLines; in another language the stream stays as it is.
class TranslatedStream final {
public:
    TranslatedStream(std::ostream& stream, std::string_view language);
    ~TranslatedStream();
    TranslatedStream(const TranslatedStream&) = delete;
    TranslatedStream& operator=(const TranslatedStream&) = delete;

private:
    std::ostream& m_stream;
    std::streambuf* m_was = nullptr;
    std::unique_ptr<std::ostream> m_original;
    std::unique_ptr<TranslatedLines> m_lines;
};

}  // namespace host
