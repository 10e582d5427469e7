#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "automation/Object.h"
#include "contract/Services.h"

namespace host {

// The translations of one language: a gettext PO file whose msgids are the
// component's Chinese source texts.
class Catalog final {
public:
    // Reads a PO file. A file that cannot be read or parsed raises run-time
    // error 5 naming the file (and the line, where the parser gives one).
    static std::shared_ptr<const Catalog> load(const std::filesystem::path& file);

    // The translation of text, or null when the file has none (untranslated
    // and fuzzy entries count as none).
    const std::string* find(std::string_view text) const;
    std::size_t size() const { return m_entries.size(); }
    // Every translated entry: text and its translation.
    const std::unordered_map<std::string, std::string>& entries() const { return m_entries; }

private:
    std::unordered_map<std::string, std::string> m_entries;
};

// "Brastow.Loader": ResFileBaseName and LanguageID name the file
// <resources>/lang/<ResFileBaseName>.<LanguageID>.po (the language matched
// without regard to case); LoadString(text) answers its translation, or the
// text unchanged when the file, or the entry, does not exist. Chinese ("CHS")
// needs no file: the source texts are Chinese.
class ResourceLoader final : public automation::Dispatch<ResourceLoader> {
public:
    static constexpr std::string_view className = budget::service::kResourceLoader;
    static void describe(automation::Members<ResourceLoader>& m);

    std::string loadString(const std::string& text);

private:
    std::shared_ptr<const Catalog> catalog();

    std::string m_baseName;
    std::string m_language;
    std::shared_ptr<const Catalog> m_catalog;
    bool m_looked = false;
};

}  // namespace host
