#include "platform/files/file_names.hpp"

namespace facetab {

// POSIX file systems tell names apart byte by byte. (Those that ignore
// case, as macOS's may, are not told apart here.)
std::string file_name_key(std::string_view path) { return std::string(path); }

}  // namespace facetab
