// Text between UTF-8, in which facetab works, and UTF-16, in which Windows
// names files and reads its command line. A Windows name may hold a lone
// surrogate, which no UTF-8 text can: it is carried as the three bytes
// its code unit would have were it a character (WTF-8), so that every name
// the system gives converts back to the same name.
#pragma once

#include <string>
#include <string_view>

namespace facetab {

// UTF-16 code units, one per wchar_t, to UTF-8.
std::string narrow(std::wstring_view utf16);

// UTF-8 to UTF-16 code units. A byte that starts no well-formed sequence
// gives U+FFFD, as the system's own conversion does.
std::wstring widen(std::string_view utf8);

}  // namespace facetab
