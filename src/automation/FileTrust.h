#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace automation {

// Refuses a file that another local user could have written or planted: one
// writable by its group or by everyone, or owned by another user than the
// caller (effective user) or root. what names the file in the message
// ("class registry file", "library"). Raises run-time error 429 saying what
// is wrong and what to do; a missing file is refused too.
void requireTrustedFile(const std::filesystem::path& file, std::string_view what);

// The names among wanted that the ELF shared library exports as defined
// functions, read from its dynamic symbol table without loading it (so that
// none of its code runs). Raises run-time error 429 when the file is no ELF
// shared library of this machine.
std::vector<std::string_view> exportedFunctions(const std::filesystem::path& library,
                                                const std::vector<std::string_view>& wanted);

// Refuses, before loading it, a library that requireTrustedFile refuses or
// that does not export every function of entryPoints.
void requireServerLibrary(const std::filesystem::path& library, const std::vector<std::string_view>& entryPoints);

}  // namespace automation
