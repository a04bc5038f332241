// Converting a map on several threads at once. The map is read in chunks
// of whole lines. Each chunk is first followed on its own, to learn how
// its lines change the scanner's state (classname, brush number, inside a
// brush or not, brace depth); the state each chunk starts in then follows
// by applying those changes in order. Chunks are converted side by side
// and their rows handed on in map order, so the CSV is the same byte for
// byte as a conversion on one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <system_error>

#include "facetab/convert_options.hpp"
#include "facetab/parse/map_scanner.hpp"

namespace facetab {

class WorkPool;

struct StreamShape {
    // Bytes read into a chunk at a time; a chunk grows to hold a longer
    // line.
    std::size_t chunk_size = std::size_t{256} << 10;
    // Threads converting chunks. With none, the calling thread reads,
    // converts and writes each chunk in turn.
    unsigned workers = 0;
    // Threads shared with other work, to convert the chunks on; without
    // them, the conversion starts `workers` threads of its own. `workers`
    // still bounds the chunks on their way at once.
    WorkPool* pool = nullptr;
};

// A shape that suits this machine: a few workers, fewer where there are
// few cores.
StreamShape default_stream_shape() noexcept;

enum class StreamFailure { none, reading, writing };

struct StreamResult {
    StreamFailure failure = StreamFailure::none;
    std::error_code error;  // why, on failure
    FaceCounts faces;       // faces without a row, when the map was read whole
};

// Reads up to `size` bytes of map into `into` and returns how many it
// read: fewer only at the end of the map or when reading failed, which
// sets `error`.
using ReadBytes =
    std::function<std::size_t(char* into, std::size_t size, std::error_code& error)>;

// Writes one block of rows; false, with the error set, when it fails. A
// std::bad_alloc it throws (rows kept in memory) fails the conversion as
// running short of memory does.
using WriteRows = std::function<bool(std::string_view, std::error_code&)>;

// Reads the map with `read` to its end and hands its rows (no header),
// each followed by `newline`, to `write` in map order, and with `records`
// the records of its faces to `write_records`, each block after the rows
// of the same lines. After the first failed write nothing more is
// written. Running short of memory is a reading failure with
// std::errc::not_enough_memory.
StreamResult convert_map_stream(const ReadBytes& read, const WriteRows& write,
                                const ConvertOptions& options,
                                const MapContext& context, std::string_view newline,
                                const StreamShape& shape,
                                const WriteRows& write_records = {});

}  // namespace facetab
