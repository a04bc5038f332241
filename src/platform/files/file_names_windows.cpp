#include <windows.h>

#include <cstring>
#include <string>

#include "platform/ascii_case.hpp"
#include "platform/files/file_names.hpp"
#include "platform/wide_text.hpp"

namespace facetab {

// NTFS and FAT ignore case: the name, in UTF-8 as facetab holds it, is
// widened and upper-cased as the system does, without any language's
// rules. Should that fail, ASCII letters alone are folded.
std::string file_name_key(std::string_view path)
{
    std::string key(path);
    const std::wstring wide = widen(path);
    const int wide_size = static_cast<int>(wide.size());
    if (wide_size > 0) {
        std::wstring upper(wide.size(), L'\0');
        if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                            wide_size, upper.data(), wide_size, nullptr, nullptr,
                            0) == wide_size) {
            key.resize(upper.size() * sizeof(wchar_t));
            std::memcpy(key.data(), upper.data(), key.size());
            return key;
        }
    }
    ascii::upper_in_place(key);
    return key;
}

}  // namespace facetab
