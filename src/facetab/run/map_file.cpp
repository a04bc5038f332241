#include "facetab/run/map_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "facetab/csv/csv_layouts.hpp"
#include "platform/file_access.hpp"
#include "platform/file_closer.hpp"
#include "platform/last_error.hpp"
#include "facetab/run/pending_csv.hpp"

namespace facetab {

namespace {

// What a conversion makes: a CSV of the map's own (`csv`), or rows for one
// table of many maps, in memory (`csv` empty: made in `room`, emptied
// first so as to reuse its memory) or handed on as they come (`stream`).
struct Target {
    const std::string& csv;
    std::string* room = nullptr;
    const RowStream* stream = nullptr;
};

// Where a conversion's rows go: a CSV of the map's own, written with its
// header, memory or a row stream, for one table of many maps.
struct RowSink {
    PendingCsv* csv = nullptr;
    std::string* rows = nullptr;
    const RowStream* stream = nullptr;

    bool write(std::string_view bytes, std::error_code& error) const
    {
        if (csv != nullptr) {
            return csv->write_and_store(bytes, error);
        }
        if (stream != nullptr) {
            return stream->write(bytes, error);
        }
        rows->append(bytes);
        return true;
    }
};

StreamResult convert_stream(std::FILE* in, const RowSink& out,
                            const ConvertOptions& options, const StreamShape& shape)
{
    if (out.csv != nullptr) {
        std::string header;
        append_header(header, options, native_newline);
        StreamResult header_result;
        if (!out.csv->write(header, header_result.error)) {
            header_result.failure = StreamFailure::writing;
            return header_result;
        }
    }
    const ReadBytes read = [in](char* into, std::size_t size,
                                std::error_code& read_error) {
        errno = 0;
        const std::size_t count = std::fread(into, 1, size, in);
        if (count < size && std::ferror(in) != 0) {
            read_error.assign(errno != 0 ? errno : EIO, std::generic_category());
        }
        return count;
    };
    const WriteRows write = [&out](std::string_view rows,
                                   std::error_code& write_error) {
        return out.write(rows, write_error);
    };
    return convert_map_stream(read, write, options, native_newline, shape);
}

ConvertResult convert_file(const std::string& in_path, const Target& target,
                           const ConvertOptions& options, const StreamShape& shape);

ConvertResult convert_catching_bad_alloc(const std::string& in_path,
                                         const Target& target,
                                         const ConvertOptions& options,
                                         const StreamShape& shape)
{
    try {
        return convert_file(in_path, target, options, shape);
    } catch (const std::bad_alloc&) {
        // A line longer than the memory there is, for one: the temporary
        // file is gone with the unwinding, and a pattern run goes on.
        return {ConvertFailure::reading_input,
                std::make_error_code(std::errc::not_enough_memory),
                {}};
    }
}

}  // namespace

std::string ConvertResult::message() const
{
    const char* what = "";
    switch (failure) {
    case ConvertFailure::none:
        return {};
    case ConvertFailure::opening_input:
        what = "Error opening input file";
        break;
    case ConvertFailure::opening_output:
        what = "Error opening output file";
        break;
    case ConvertFailure::reading_input:
        what = "Error reading input file";
        break;
    case ConvertFailure::writing_output:
        what = "Error writing output file";
        break;
    }
    return std::string(what) + ": " + error.message();
}

namespace {

// Rows handed on by a conversion that then failed are taken back, so that
// the map adds none; where that fails, the failure is the writing's.
void take_back(const Target& target, ConvertResult& result)
{
    std::error_code error;
    if (target.stream != nullptr && !result &&
        result.failure != ConvertFailure::writing_output &&
        !target.stream->take_back(error)) {
        result = {ConvertFailure::writing_output, error, {}};
    }
}

ConvertResult convert_retrying_alone(const std::string& in_path, const Target& target,
                                     const ConvertOptions& options,
                                     const StreamShape& shape)
{
    ConvertResult result = convert_catching_bad_alloc(in_path, target, options, shape);
    // Spread over threads, a map holds chunks for each of them, and each
    // thread memory of its own (the C library's allocator gives each its
    // own arena): where that was more than the memory there is, the map is
    // converted once more on this thread alone, one chunk at a time, as
    // one processor converts it. Only a file can be read again, not a
    // pipe; what the failed conversion wrote is gone with it.
    if (shape.workers != 0 && result.error == std::errc::not_enough_memory &&
        file_type(in_path) == FileType::regular) {
        take_back(target, result);
        if (result.failure == ConvertFailure::writing_output) {
            return result;
        }
        StreamShape alone = shape;
        alone.workers = 0;
        alone.pool = nullptr;
        result = ConvertResult{};
        result = convert_catching_bad_alloc(in_path, target, options, alone);
    }
    take_back(target, result);
    return result;
}

}  // namespace

ConvertResult convert_map_file(const std::string& in_path, const std::string& out_path,
                               const ConvertOptions& options, const StreamShape& shape)
{
    return convert_retrying_alone(in_path, Target{out_path}, options, shape);
}

namespace {

// Rows of one table of many maps, each led by the map's name as a field:
// a lead that does not fit in memory fails the map as its rows would.
ConvertResult convert_table_rows(const std::string& in_path, const Target& target,
                                 const ConvertOptions& options,
                                 const StreamShape& shape)
{
    std::string lead;
    try {
        lead = table_row_lead(in_path);
    } catch (const std::bad_alloc&) {
        return {ConvertFailure::reading_input,
                std::make_error_code(std::errc::not_enough_memory),
                {}};
    }
    ConvertOptions table = options;
    table.row_lead = lead;
    return convert_retrying_alone(in_path, target, table, shape);
}

}  // namespace

ConvertResult convert_map_rows(const std::string& in_path,
                               const ConvertOptions& options,
                               const StreamShape& shape, std::string room)
{
    const std::string no_csv;
    return convert_table_rows(in_path, Target{no_csv, &room, nullptr}, options, shape);
}

ConvertResult stream_map_rows(const std::string& in_path,
                              const ConvertOptions& options, const RowStream& rows,
                              const StreamShape& shape)
{
    const std::string no_csv;
    return convert_table_rows(in_path, Target{no_csv, nullptr, &rows}, options, shape);
}

namespace {

ConvertResult convert_file(const std::string& in_path, const Target& target,
                           const ConvertOptions& options, const StreamShape& shape)
{
    errno = 0;
    const FilePtr in(open_file(in_path, "rb"));
    if (!in) {
        return {ConvertFailure::opening_input, last_error(), {}};
    }
    // Our own blocks are large; stdio's buffer would only add a copy.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);

    std::error_code error;
    ConvertResult result;
    PendingCsv csv(target.csv);
    RowSink out;
    if (target.stream != nullptr) {
        out.stream = target.stream;
    } else if (target.csv.empty()) {
        target.room->clear();
        out.rows = target.room;
    } else {
        out.csv = &csv;
        if (!csv.open(error)) {
            return {ConvertFailure::opening_output, error, {}};
        }
    }
    const StreamResult streamed = convert_stream(in.get(), out, options, shape);
    switch (streamed.failure) {
    case StreamFailure::reading:
        return {ConvertFailure::reading_input, streamed.error, {}};
    case StreamFailure::writing:
        return {ConvertFailure::writing_output, streamed.error, {}};
    case StreamFailure::none:
        break;
    }
    if (out.csv != nullptr && !csv.commit(error)) {
        return {ConvertFailure::writing_output, error, {}};
    }
    result.faces = streamed.faces;
    if (out.rows != nullptr) {
        result.rows = std::move(*target.room);
    }
    return result;
}

}  // namespace

}  // namespace facetab
