#include "services/ClientTexts.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "services/ResourceLoader.h"
#include "services/Resources.h"
#include "services/SharedProperties.h"

namespace host {

namespace {

// The translation file of a language; the language reaches the file name only
// as the upper-cased letters of a short code, never as a path. textFile is
// one of the client's own names, never outside input.
std::shared_ptr<const Catalog> textCatalog(std::string_view textFile, std::string_view language)
{
    if (isChineseLanguage(language) || language.size() > 8)
        return nullptr;
    std::string code;
    for (const char c : language) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return nullptr;
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The files do not change while the host runs: one catalog per file.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Catalog>> loaded;
    std::lock_guard lock(mutex);
    const std::string key = std::string(textFile) + "." + code;
    if (const auto it = loaded.find(key); it != loaded.end())
        return it->second;
    std::filesystem::path file = resourceDir() / "lang" / (key + ".po");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))  // a language without texts of its own reads English
        file = resourceDir() / "lang" / (std::string(textFile) + ".EN.po");
    std::shared_ptr<const Catalog> catalog;
    if (std::filesystem::exists(file, ec))
        catalog = Catalog::load(file);
    loaded[key] = catalog;
    return catalog;
}

}  // namespace

ClientTexts::ClientTexts(std::string_view language, std::string_view textFile)
    : m_catalog(textCatalog(textFile, language))
{
}

std::string ClientTexts::operator()(std::string_view chinese) const
{
    if (!m_catalog)
        return std::string(chinese);
    const std::string* translated = m_catalog->find(chinese);
    return translated ? *translated : std::string(chinese);
}

}  // namespace host
