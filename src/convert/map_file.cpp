#include "map_file.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "csv_layouts.hpp"
#include "file_access.hpp"
#include "output_file.hpp"

namespace facetab {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// How much CSV is written between two hints to store it: each hint costs
// a system call that may reach the disk driver.
constexpr std::size_t store_step = std::size_t{4} << 20;

std::error_code last_error() noexcept { return {errno, std::generic_category()}; }

// The CSV under construction: a new file in the target's directory,
// removed unless it is given the target's name.
class PendingOutput {
public:
    explicit PendingOutput(const std::string& target) : target_(target) {}
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput() { discard_pending_file(pending_); }

    bool open(std::error_code& error)
    {
        return open_pending_file(target_, pending_, error);
    }

    bool write(std::string_view bytes, std::error_code& error)
    {
        if (std::fwrite(bytes.data(), 1, bytes.size(), pending_.file) != bytes.size()) {
            error = last_error();
            return false;
        }
        return true;
    }

    // Writes `rows` and, every few MB, hands what was written so far on to
    // the system to store, so that the CSV is mostly stored by the time it
    // replaces an old one (which would otherwise wait for all of it).
    bool write_and_store(std::string_view rows, std::error_code& error)
    {
        if (!write(rows, error)) {
            return false;
        }
        unstored_ += rows.size();
        if (unstored_ < store_step) {
            return true;
        }
        unstored_ = 0;
        return start_storing(pending_.file, error);
    }

    bool commit(std::error_code& error)
    {
        // A write that failed earlier leaves its mark on the stream even
        // when the flush now succeeds.
        errno = 0;
        if (std::fflush(pending_.file) != 0 || std::ferror(pending_.file) != 0) {
            error = last_error();
            if (!error) {
                error = std::make_error_code(std::errc::io_error);
            }
            discard_pending_file(pending_);
            return false;
        }
        return commit_pending_file(pending_, target_, error);
    }

private:
    std::string target_;
    PendingFile pending_;
    std::size_t unstored_ = 0;
};

StreamResult convert_stream(std::FILE* in, PendingOutput& out,
                            const ConvertOptions& options, const StreamShape& shape)
{
    std::string header;
    append_header(header, options, native_newline);
    StreamResult header_result;
    if (!out.write(header, header_result.error)) {
        header_result.failure = StreamFailure::writing;
        return header_result;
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
        return out.write_and_store(rows, write_error);
    };
    return convert_map_stream(read, write, options, native_newline, shape);
}

ConvertResult convert_file(const std::string& in_path, const std::string& out_path,
                           const ConvertOptions& options, const StreamShape& shape);

ConvertResult convert_catching_bad_alloc(const std::string& in_path,
                                         const std::string& out_path,
                                         const ConvertOptions& options,
                                         const StreamShape& shape)
{
    try {
        return convert_file(in_path, out_path, options, shape);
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

ConvertResult convert_map_file(const std::string& in_path, const std::string& out_path,
                               const ConvertOptions& options, const StreamShape& shape)
{
    ConvertResult result =
        convert_catching_bad_alloc(in_path, out_path, options, shape);
    // Spread over threads, a map holds chunks for each of them, and each
    // thread memory of its own (the C library's allocator gives each its
    // own arena): where that was more than the memory there is, the map is
    // converted once more on this thread alone, one chunk at a time, as
    // one processor converts it. Only a file can be read again, not a
    // pipe; what the failed conversion wrote is gone with it.
    if (shape.workers != 0 && result.error == std::errc::not_enough_memory &&
        file_type(in_path) == FileType::regular) {
        StreamShape alone = shape;
        alone.workers = 0;
        alone.pool = nullptr;
        result = convert_catching_bad_alloc(in_path, out_path, options, alone);
    }
    return result;
}

namespace {

ConvertResult convert_file(const std::string& in_path, const std::string& out_path,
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
    PendingOutput out(out_path);
    if (!out.open(error)) {
        return {ConvertFailure::opening_output, error, {}};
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
    if (!out.commit(error)) {
        return {ConvertFailure::writing_output, error, {}};
    }
    return {ConvertFailure::none, {}, streamed.faces};
}

}  // namespace

}  // namespace facetab
