#include <cstdlib>
#include <memory>

#include "platform/files/real_path.hpp"

namespace facetab {

std::optional<std::string> real_path(const std::string& path)
{
    // realpath with no buffer allocates one of the size the path needs.
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

}  // namespace facetab
