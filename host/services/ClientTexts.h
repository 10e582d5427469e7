#pragma once

// The texts of the client's own windows and files in a session language.

#include <memory>
#include <string>
#include <string_view>

namespace host {

class Catalog;

// The Chinese source texts, or their translations from
// <resources>/lang/<textFile>.<language>.po: "chart" for the chart, "report"
// for the report's window, files and command. A text without a translation
// is shown in Chinese; a language without a file of its own reads English.
class ClientTexts final {
public:
    ClientTexts(std::string_view language, std::string_view textFile);
    std::string operator()(std::string_view chinese) const;
    bool chinese() const { return !m_catalog; }

private:
    std::shared_ptr<const Catalog> m_catalog;
};

}  // namespace host
