#include "facetab/run/map_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "facetab/csv/csv_layouts.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/file_closer.hpp"
#include "platform/last_error.hpp"

namespace facetab {

namespace {

// Converts the map `in` into `out`; `gave_rows` tells whether any row was
// handed on. The pipeline writes one block at a time, in map order, so the
// flag is never set from two threads at once.
StreamResult convert_stream(std::FILE* in, RowSink& out,
                            const ConvertOptions& options, const MapContext& context,
                            const StreamShape& shape, bool& gave_rows)
{
    const ReadBytes read = [in](char* into, std::size_t size,
                                std::error_code& read_error) {
        errno = 0;
        const std::size_t count = std::fread(into, 1, size, in);
        if (count < size && std::ferror(in) != 0) {
            read_error.assign(errno != 0 ? errno : EIO, std::generic_category());
        }
        return count;
    };
    const WriteRows write = [&out, &gave_rows](std::string_view rows,
                                               std::error_code& write_error) {
        gave_rows = gave_rows || !rows.empty();
        return out.write(rows, write_error);
    };
    WriteRows write_records;
    if (options.records) {
        write_records = [&out](std::string_view records, std::error_code& write_error) {
            return out.write_records(records, write_error);
        };
    }
    return convert_map_stream(read, write, options, context, native_newline, shape,
                              write_records);
}

ConvertResult convert_file(const std::string& in_path, RowSink& sink,
                           const ConvertOptions& options, TextureSources* textures,
                           const StreamShape& shape);

ConvertResult convert_catching_bad_alloc(const std::string& in_path, RowSink& sink,
                                         const ConvertOptions& options,
                                         TextureSources* textures,
                                         const StreamShape& shape)
{
    try {
        return convert_file(in_path, sink, options, textures, shape);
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
// the map adds none; where that fails, the failure is the writing's. After
// a failed write the sink is let go of all the same, and the failure
// stays.
void take_back(RowSink& sink, ConvertResult& result)
{
    std::error_code error;
    if (result) {
        return;
    }
    if (!sink.abort(error) && result.failure != ConvertFailure::writing_output) {
        result = {ConvertFailure::writing_output, error, {}};
    }
}

ConvertResult convert_retrying_alone(const std::string& in_path, RowSink& sink,
                                     const ConvertOptions& options,
                                     TextureSources* textures,
                                     const StreamShape& shape)
{
    ConvertResult result =
        convert_catching_bad_alloc(in_path, sink, options, textures, shape);
    // Spread over threads, a map holds chunks for each of them, and each
    // thread memory of its own (the C library's allocator gives each its
    // own arena): where that was more than the memory there is, the map is
    // converted once more on this thread alone, one chunk at a time, as
    // one processor converts it. Only a file can be read again, not a
    // pipe; what the failed conversion wrote is gone with it.
    if (shape.workers != 0 && result.error == std::errc::not_enough_memory &&
        file_type(in_path) == FileType::regular) {
        take_back(sink, result);
        if (result.failure == ConvertFailure::writing_output) {
            return result;
        }
        StreamShape alone = shape;
        alone.workers = 0;
        alone.pool = nullptr;
        result = ConvertResult{};
        result = convert_catching_bad_alloc(in_path, sink, options, textures, alone);
    }
    take_back(sink, result);
    return result;
}

}  // namespace

ConvertResult convert_map_file(const std::string& in_path, const std::string& out_path,
                               const ConvertOptions& options,
                               const StreamShape& shape, TextureSources* textures)
{
    CsvSink csv(out_path, options);
    return convert_map_into(in_path, csv, options, textures, shape);
}

ConvertResult convert_map_into(const std::string& in_path, RowSink& rows,
                               const ConvertOptions& options,
                               TextureSources* textures, const StreamShape& shape)
{
    if (!options.records) {
        return convert_retrying_alone(in_path, rows, options, textures, shape);
    }
    FaceStudy study(rows, options.report);
    ConvertResult result =
        convert_retrying_alone(in_path, study, options, textures, shape);
    if (result) {
        result.findings = study.take_findings();
        result.summary = study.take_summary();
    }
    return result;
}

namespace {

ConvertResult convert_file(const std::string& in_path, RowSink& sink,
                           const ConvertOptions& options, TextureSources* textures,
                           const StreamShape& shape)
{
    errno = 0;
    const FilePtr in(open_file(in_path, "rb"));
    if (!in) {
        return {ConvertFailure::opening_input, last_error(), {}};
    }
    // Our own blocks are large; stdio's buffer would only add a copy.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);

    std::error_code error;
    if (const ConvertFailure failure = sink.begin(error);
        failure != ConvertFailure::none) {
        return {failure, error, {}};
    }
    MapContext context;
    context.row_lead = sink.row_lead();
    context.textures = textures;
    bool gave_rows = false;
    const StreamResult streamed =
        convert_stream(in.get(), sink, options, context, shape, gave_rows);
    switch (streamed.failure) {
    case StreamFailure::reading:
        return {ConvertFailure::reading_input, streamed.error, {}};
    case StreamFailure::writing:
        return {ConvertFailure::writing_output, streamed.error, {}};
    case StreamFailure::none:
        break;
    }
    if (!sink.commit(error)) {
        return {ConvertFailure::writing_output, error, {}};
    }
    ConvertResult result;
    result.faces = streamed.faces;
    result.gave_rows = gave_rows;
    return result;
}

}  // namespace

}  // namespace facetab
