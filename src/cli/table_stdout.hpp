// Standard output made ready to carry a table's bytes as they are, where
// the platform would otherwise change or slow them.
#pragma once

namespace facetab {

// On Windows: binary mode, since the table's lines end in CR LF already
// and text mode would make each "\r\n" "\r\r\n". On Linux: a pipe of 1 MB
// rather than 64 KB, where standard output is one. Elsewhere nothing.
void prepare_table_stdout() noexcept;

}  // namespace facetab
