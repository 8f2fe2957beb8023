// The dynamic symbols an ELF file requires or provides, named with their versions, and the
// libraries it depends on.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tavimor {

// With undefined true, the symbols the file requires (undefined, not weak); otherwise those it
// provides (defined, global or weak), each also under its plain name. A versioned symbol is named
// name@version unless its name equals the version's. Fails with InvalidArgument: "Expected an
// ELF32 little-endian ARM component", "Dynamic symbol table missing", "Unresolved ELF symbol
// version", or the reader's "Malformed ELF file"; std::filesystem_error for an unreadable file.
std::set<std::string> symbols(const std::filesystem::path& path, bool undefined);

// The DT_NEEDED library names in the order of the dynamic section, duplicates kept. Any class,
// byte order and machine. Fails with InvalidArgument "Dynamic section missing" or the reader's
// failures.
std::vector<std::string> needed_libraries(const std::filesystem::path& path);

}  // namespace tavimor
