// A std::FILE closed when its owner goes, for a file only read: closing
// it has nothing to report. (A file written is closed by hand, so that a
// failed close is seen.)
#pragma once

#include <cstdio>
#include <memory>

namespace facetab {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace facetab
