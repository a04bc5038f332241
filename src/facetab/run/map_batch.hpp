// Converting many maps in one run, several at once, on one set of threads
// that the whole run shares. A map of up to split_above bytes is converted
// whole by the thread that takes it, which for a mod's typical maps is
// faster than splitting each; a larger one is split into chunks that any
// of the threads takes up. At most one map per thread is in flight, each
// streamed, so memory stays that of a few single conversions, and no more
// than the open files leave room for.
//
// The files and results are those of converting the maps one after
// another in the jobs' order: jobs whose files meet (two that write one
// CSV, one that reads what an earlier one writes or that a later one
// replaces) keep that order among themselves. A map that runs short of
// open files or memory while others are in flight is converted again once
// fewer are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "facetab/convert_options.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "facetab/run/map_file.hpp"

namespace facetab {

// Maps above this size are split into chunks across the threads.
constexpr std::uintmax_t split_above = std::uintmax_t{8} << 20;

// Where a job's rows go.
enum class JobRows {
    own_csv,  // into the map's own CSV file, MapJob::csv
    // Into one table of many maps: converted into memory (MemoryRows) and
    // handed to `done` in its result's rows, for the caller to add to the
    // table, or converted in its turn by the caller (convert_in_turn).
    table,
    // Into the checks: the map's faces are checked as it is converted,
    // and its findings handed to `done` in its result's findings.
    findings,
};

struct MapJob {
    std::string map;  // the map file to read
    std::string csv;  // its own CSV file, for JobRows::own_csv
    // The texture sources of this map (MapContext): maps of one run may
    // lie in different game directories. Null when there are none.
    TextureSources* textures = nullptr;
    JobRows rows = JobRows::own_csv;
};

// What the caller hears of the run, on the thread that called, in the
// order of the jobs: that a map is next in line (every one before it is
// reported), then how its conversion went. Of the maps converted into
// memory, no more are converted or waiting to be reported than there are
// threads, so that the rows held are those of as many maps at most.
struct BatchReport {
    std::function<void(std::size_t job)> next;
    std::function<void(std::size_t job, const ConvertResult& result)> done;
    // Asked before each map is next in line, when set. False ends the run:
    // no map that has not started is started, the maps in flight end as
    // they would (their CSVs committed or discarded) and are not reported,
    // and convert_map_files returns once they have.
    std::function<bool()> keep_going;
    // When set, how a map is converted when the run converts its maps one
    // after another on the calling thread (one processor, one map, or no
    // thread to be had), given memory for its rows to reuse: the caller's
    // own way, such as straight into a table file. Unset, the job is
    // converted as a pattern run converts it.
    std::function<ConvertResult(std::size_t job, std::string room)> convert_in_turn;
};

// Converts each job's map into its CSV on a thread per usable processor,
// but no more than there are maps: what every run of the tool does.
void convert_map_files(const std::vector<MapJob>& jobs,
                       const ConvertOptions& options, const BatchReport& report);

// What the batch asks of the file system and of each map's conversion,
// behind one interface: the real one for every run, and one of their own
// for tests, which so order events exactly and make a conversion fail as
// a crowded system does (too many open files, no memory). Called from any
// of the batch's threads.
class BatchSystem {
public:
    BatchSystem() = default;
    BatchSystem(const BatchSystem&) = delete;
    BatchSystem& operator=(const BatchSystem&) = delete;
    virtual ~BatchSystem() = default;

    // How many more files the process may open.
    virtual std::size_t open_files_left() = 0;
    // The size of the file `path` names; false when it cannot be told.
    virtual bool file_size(const std::string& path, std::uintmax_t& size) = 0;
    // A key that is the same for two paths exactly when they name the
    // same file (file_name_key).
    virtual std::string file_name_key(const std::string& path) = 0;
    // Converts the job, its rows (a table's map) made in `room`.
    virtual ConvertResult convert(const MapJob& job, const ConvertOptions& options,
                                  const StreamShape& shape, std::string room) = 0;
};

// The file system as it is, and the conversion as every run makes it.
BatchSystem& real_batch_system() noexcept;

// The same on `threads` threads. With fewer than two (or none to be had),
// the maps are converted one after another on the calling thread, each
// split across threads of its own where that pays, as a single map is. What `next`
// or `done` throws (std::bad_alloc, say) ends the run as keep_going's false does,
// and is passed on once the maps in flight have ended. Prints nothing.
void convert_map_files(const std::vector<MapJob>& jobs, const ConvertOptions& options,
                       unsigned threads, const BatchReport& report,
                       BatchSystem& system = real_batch_system());

}  // namespace facetab
