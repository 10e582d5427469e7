/*
 * Loads gettext PO translation catalogs and answers translated strings for the resource-loader
 * service. readPo calls libgettextpo with a handler whose callbacks record the first error into a
 * thread-local ReadState and longjmp back out on a fatal one. Catalog::load refuses a file with
 * any recorded error and keeps only translated, non-fuzzy, non-obsolete entries.
 * ResourceLoader::catalog looks its file up once per setting of base name and language. It shares
 * each loaded catalog among all loaders through a process-wide, mutex-guarded map. Setting either
 * property clears the cached result, so the next LoadString searches again.
 */
#include "services/ResourceLoader.h"

#include <gettext-po.h>

#include <csetjmp>
#include <map>
#include <mutex>

#include "automation/Error.h"
#include "automation/Variant.h"
#include "services/Resources.h"

namespace host {

namespace {

// libgettextpo reports problems through a handler that must not return on a
// fatal error; the reader jumps back out of the library then.
struct ReadState {
    // Only the first non-warning message is kept; later ones leave it unchanged.
    std::string firstError;
    // Target of the longjmp taken on a fatal error; readPo arms it just before the library call.
    std::jmp_buf fatal;
};
// Thread-local, so that threads reading files at the same time each record into their own state;
// it is null outside readPo, and record then ignores reports.
thread_local ReadState* t_state = nullptr;

void record(int severity, const char* file, size_t line, const char* text)
{
    if (!t_state)
        return;
    // Warnings never fill firstError, so a file with only warnings still loads.
    if (severity != PO_SEVERITY_WARNING && t_state->firstError.empty()) {
        t_state->firstError = text ? text : "syntax error";
        // Trailing newlines are trimmed so the text fits inside the parenthesised message that
        // load builds.
        while (!t_state->firstError.empty() && t_state->firstError.back() == '\n')
            t_state->firstError.pop_back();
        if (file && line != static_cast<size_t>(-1))
            t_state->firstError = "line " + std::to_string(line) + ": " + t_state->firstError;
    }
    // A fatal handler must not return, so control goes back to the setjmp in readPo, where file
    // stays null.
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(t_state->fatal, 1);
}

void xerror(int severity, po_message_t, const char* file, size_t line, size_t, int, const char* text)
{
    record(severity, file, line, text);
}

// Of the two messages this form reports, only the first and its location are recorded.
void xerror2(int severity, po_message_t, const char* file, size_t line, size_t, int, const char* text, po_message_t,
             const char*, size_t, size_t, int, const char*)
{
    record(severity, file, line, text);
}

const po_xerror_handler handler{xerror, xerror2};

po_file_t readPo(const std::string& path, ReadState& state)
{
    t_state = &state;
    po_file_t file = nullptr;
    // setjmp answers 0 on the first pass and the library runs; after a longjmp it answers 1 and
    // file stays null. t_state is cleared on both paths.
    if (setjmp(state.fatal) == 0)
        file = po_file_read(path.c_str(), &handler);
    t_state = nullptr;
    return file;
}

}  // namespace

std::shared_ptr<const Catalog> Catalog::load(const std::filesystem::path& path)
{
    ReadState state;
    po_file_t file = readPo(path.string(), state);
    // Any recorded error refuses the file, even when the library returned one; that file is freed
    // first. A null file with no recorded error reads "it cannot be read".
    if (!file || !state.firstError.empty()) {
        if (file)
            po_file_free(file);
        throw automation::Error(automation::err::InvalidCall,
                                "Translation file " + path.string() + " is damaged (" +
                                    (state.firstError.empty() ? "it cannot be read" : state.firstError) + ")");
    }
    auto catalog = std::make_shared<Catalog>();
    po_message_iterator_t it = po_message_iterator(file, nullptr);
    while (po_message_t msg = po_next_message(it)) {
        const char* id = po_message_msgid(msg);
        const char* str = po_message_msgstr(msg);
        // Entries with an empty msgid (the PO header), an empty translation, the fuzzy flag or the
        // obsolete mark are skipped, so find returns null for them and the caller keeps the source
        // text.
        if (!id || !*id || !str || !*str || po_message_is_fuzzy(msg) || po_message_is_obsolete(msg))
            continue;
        // emplace keeps the first entry when a msgid repeats.
        catalog->m_entries.emplace(id, str);
    }
    po_message_iterator_free(it);
    po_file_free(file);
    return catalog;
}

const std::string* Catalog::find(std::string_view text) const
{
    const auto it = m_entries.find(std::string(text));
    return it == m_entries.end() ? nullptr : &it->second;
}

std::shared_ptr<const Catalog> ResourceLoader::catalog()
{
    // m_looked caches the outcome, including a null result, until a property setter or a failed
    // load clears it.
    if (m_looked)
        return m_catalog;
    m_looked = true;
    // "CHS" in any case needs no file; an empty base name or language also means no translation.
    if (m_baseName.empty() || m_language.empty() || automation::equalsNoCase(m_language, "CHS"))
        return nullptr;

    const auto dir = resourceDir() / "lang";
    const std::string wanted = m_baseName + "." + m_language + ".po";
    std::filesystem::path found;
    std::error_code ec;
    // The folder is scanned so the name matches without regard to case; a missing or unreadable
    // folder sets ec and yields no entries, so no catalog.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (automation::equalsNoCase(entry.path().filename().string(), wanted)) {
            found = entry.path();
            break;
        }
    if (found.empty())
        return nullptr;

    // One catalog per file for the whole process: loaders are made per
    // component, the files do not change while the host runs.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const Catalog>> loaded;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty slot on first sight; a failed load leaves it empty, so the next
    // call reads the file again.
    auto& slot = loaded[found];
    if (!slot) {
        try {
            slot = Catalog::load(found);
        } catch (...) {
            m_looked = false;  // report the damage on every use, not once
            throw;
        }
    }
    m_catalog = slot;
    return m_catalog;
}

std::string ResourceLoader::loadString(const std::string& text)
{
    const auto cat = catalog();
    // No catalog, and no entry, both give the text back unchanged.
    if (!cat)
        return text;
    const std::string* translated = cat->find(text);
    return translated ? *translated : text;
}

void ResourceLoader::describe(automation::Members<ResourceLoader>& m)
{
    namespace resource_loader = budget::service::resource_loader;
    using automation::Args;
    using automation::Variant;
    m.property(
        resource_loader::kResFileBaseName, [](ResourceLoader& l, const Args&) { return Variant(l.m_baseName); },
        [](ResourceLoader& l, const Args&, const Variant& v) {
            l.m_baseName = v.toString();
            // Clearing the cache makes the next LoadString look for the file under the new base
            // name.
            l.m_looked = false;
            l.m_catalog.reset();
        });
    m.property(
        resource_loader::kLanguageID, [](ResourceLoader& l, const Args&) { return Variant(l.m_language); },
        [](ResourceLoader& l, const Args&, const Variant& v) {
            l.m_language = v.toString();
            // The same reset as for the base name, since the language also picks the file.
            l.m_looked = false;
            l.m_catalog.reset();
        });
    m.method(resource_loader::kLoadString, 1, 1,
             [](ResourceLoader& l, const Args& a) { return Variant(l.loadString(a.string(0))); });
}

}  // namespace host
