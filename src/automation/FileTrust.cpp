/*
 * Vets a file before the process trusts it: ownership and write permission through stat, and, for
 * a shared library, its exported functions read from the mapped ELF file without loading it.
 * requireServerLibrary runs the checks in the order path, ownership, symbols, so a file owned by
 * someone else is never parsed. Every refusal goes through refuse and is run-time error 429, with
 * text that names the file and the reason. Mapping gives bounds-checked access, so a truncated or
 * damaged file is refused rather than read past its end.
 */
#include "automation/FileTrust.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "automation/Error.h"

namespace automation {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& file, std::string_view what, const std::string& why)
{
    std::string text(what);
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    throw Error(err::CannotCreateObject, text + " " + file.string() + " " + why);
}

// A read-only mapping of a whole file, unmapped with the object.
class Mapping final {
public:
    explicit Mapping(const std::filesystem::path& file)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        // Only a non-empty regular file is mapped; anything else leaves m_data null, which callers
        // read as unreadable.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            // A mapping stays valid after its descriptor is closed, so the descriptor is closed on
            // every path and only the pointer and size are kept.
            if (p != MAP_FAILED) {
                m_data = static_cast<const unsigned char*>(p);
                m_size = static_cast<std::size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~Mapping()
    {
        if (m_data)
            ::munmap(const_cast<unsigned char*>(m_data), m_size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // The object of type T at offset, when it lies wholly inside the file.
    template <class T>
    const T* at(std::uint64_t offset) const
    {
        // Testing offset > m_size first keeps m_size - offset from wrapping. With m_size 100, an
        // 8-byte T fits at offset 92 but not at 96, where only 4 bytes remain.
        if (offset > m_size || m_size - offset < sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(m_data + offset);
    }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace

void requireTrustedFile(const std::filesystem::path& file, std::string_view what)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        refuse(file, what, std::string("cannot be examined: ") + std::strerror(errno));
    const uid_t me = ::geteuid();
    // Files of the effective user or of root pass; any other owner is refused, whatever the mode.
    if (st.st_uid != me && st.st_uid != 0)
        refuse(file, what,
               "belongs to another user (uid " + std::to_string(st.st_uid) +
                   "); only files of your own or of root are trusted");
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        // Prints the permission bits in octal, so a group-writable file shows "0664".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        refuse(file, what,
               std::string("is writable by other users (mode ") + mode +
                   "); make it writable by its owner only "
                   "(chmod go-w)");
    }
}

std::vector<std::string_view> exportedFunctions(const std::filesystem::path& library,
                                                const std::vector<std::string_view>& wanted)
{
    const Mapping file(library);
    const auto notElf = [&](const char* why) {
        // refuse always throws, so every notElf call below ends the function.
        refuse(library, "library", std::string("is no shared library of this machine (") + why + ")");
    };
    if (!file.data())
        notElf("it cannot be read");
    const auto* header = file.at<ElfW(Ehdr)>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0)
        notElf("no ELF file");
    // The class must match this process's pointer width and the type must be a shared object, so
    // an object of the other word size or an executable is refused before any table is read.
    if (header->e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) || header->e_type != ET_DYN)
        notElf("another word size or no shared object");
    // A fixed entry size lets section i be found at e_shoff + i * sizeof(Shdr).
    if (header->e_shentsize != sizeof(ElfW(Shdr)))
        notElf("no section table");

    std::vector<std::string_view> found;
    for (std::uint64_t i = 0; i < header->e_shnum; ++i) {
        const auto* section = file.at<ElfW(Shdr)>(header->e_shoff + i * sizeof(ElfW(Shdr)));
        if (!section)
            notElf("a section lies outside the file");
        if (section->sh_type != SHT_DYNSYM)
            continue;
        const auto* strings =
            file.at<ElfW(Shdr)>(header->e_shoff + std::uint64_t{section->sh_link} * sizeof(ElfW(Shdr)));
        // sh_link names the string table that holds the symbol names; it must be a real section,
        // and the symbols must have the expected size.
        if (!strings || section->sh_link >= header->e_shnum || section->sh_entsize != sizeof(ElfW(Sym)))
            notElf("a damaged symbol table");
        const std::uint64_t count = section->sh_size / sizeof(ElfW(Sym));
        for (std::uint64_t k = 0; k < count; ++k) {
            const auto* symbol = file.at<ElfW(Sym)>(section->sh_offset + k * sizeof(ElfW(Sym)));
            if (!symbol)
                notElf("a symbol lies outside the file");
            const unsigned bind = ELF64_ST_BIND(symbol->st_info);
            // Keeps only defined functions that are global or weak and of default visibility, the
            // symbols dlsym can find by name.
            if (symbol->st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol->st_info) != STT_FUNC ||
                (bind != STB_GLOBAL && bind != STB_WEAK) || ELF64_ST_VISIBILITY(symbol->st_other) != STV_DEFAULT)
                continue;
            const std::uint64_t nameAt = strings->sh_offset + symbol->st_name;
            // The name must start inside both the file and its string table; limit then keeps
            // strnlen inside both, so a name without a terminating nul is cut at the nearer end.
            if (strings->sh_offset > file.size() || nameAt >= file.size() || symbol->st_name >= strings->sh_size)
                continue;
            const auto* name = reinterpret_cast<const char*>(file.data() + nameAt);
            const std::size_t limit = std::min<std::uint64_t>(file.size() - nameAt, strings->sh_size - symbol->st_name);
            const std::string_view text(name, ::strnlen(name, limit));
            // Pushes w rather than text, because text points into the mapping, which is unmapped
            // on return, while w views the caller's strings; the find keeps a name that appears
            // twice from being listed twice.
            for (const auto w : wanted)
                if (text == w && std::find(found.begin(), found.end(), w) == found.end())
                    found.push_back(w);
        }
    }
    return found;
}

void requireServerLibrary(const std::filesystem::path& library, const std::vector<std::string_view>& entryPoints)
{
    // A relative name would be resolved against the current directory or dlopen's search path, so
    // only an absolute path is accepted.
    if (!library.is_absolute())
        refuse(library, "library", "is not named by its full path; a registered library is");
    requireTrustedFile(library, "library");
    const auto found = exportedFunctions(library, entryPoints);
    // Each entry point missing from found is refused by name, and the first one missing ends the
    // check.
    for (const auto entry : entryPoints)
        if (std::find(found.begin(), found.end(), entry) == found.end())
            refuse(library, "library", "is no in-process server (" + std::string(entry) + " missing)");
}

}  // namespace automation
