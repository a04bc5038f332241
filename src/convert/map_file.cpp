#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "convert.hpp"
#include "map_scanner.hpp"
#include "map_stream.hpp"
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

std::error_code last_error() noexcept
{
    return {errno, std::generic_category()};
}

// Same form as perror; stdout is flushed first so that messages on the two
// streams appear in the order they were produced.
void report(std::string_view what, const std::error_code& error)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(what.size()),
                 what.data(), error.message().c_str());
}

// The CSV under construction: a fresh file beside the target, removed
// unless it is moved into place.
class PendingOutput {
public:
    explicit PendingOutput(const std::string& target) : target_(target) {}
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput() { discard(); }

    bool open(std::error_code& error)
    {
        // Never reuse a name that exists: it may be someone else's file.
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = target_ + (attempt == 0 ? std::string()
                                            : "." + std::to_string(attempt)) +
                    ".tmp";
            file_ = create_new_file(path_, error);
            if (file_ != nullptr) {
                return true;
            }
            if (error != std::errc::file_exists) {
                break;
            }
        }
        path_.clear();
        return false;
    }

    bool write(std::string_view bytes, std::error_code& error)
    {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) !=
            bytes.size()) {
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
        return start_storing(file_, error);
    }

    bool commit(std::error_code& error)
    {
        // A write that failed earlier leaves its mark on the stream even
        // when the flush now succeeds.
        errno = 0;
        const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        if (!flushed) {
            error = last_error();
            if (!error) {
                error = std::make_error_code(std::errc::io_error);
            }
        }
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (flushed && !closed) {
            error = last_error();
        }
        if (!flushed || !closed || !replace_file(path_, target_, error)) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    void discard() noexcept
    {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!path_.empty()) {
            std::remove(path_.c_str());
            path_.clear();
        }
    }

    std::string target_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t unstored_ = 0;
};

StreamFailure convert_stream(std::FILE* in, PendingOutput& out, bool full,
                             bool hex, const StreamShape& shape,
                             std::error_code& error)
{
    std::string header;
    append_header(header, full, hex, native_newline);
    if (!out.write(header, error)) {
        return StreamFailure::writing;
    }
    const WriteRows write = [&out](std::string_view rows,
                                   std::error_code& write_error) {
        return out.write_and_store(rows, write_error);
    };
    return convert_map_stream(in, write, full, hex, native_newline, shape,
                              error);
}

}  // namespace

bool convert_map_file(const std::string& in_path, const std::string& out_path,
                      bool full, bool hex)
{
    return convert_map_file(in_path, out_path, full, hex,
                            default_stream_shape());
}

bool convert_map_file(const std::string& in_path, const std::string& out_path,
                      bool full, bool hex, const StreamShape& shape)
{
    errno = 0;
    const FilePtr in(std::fopen(in_path.c_str(), "rb"));
    if (!in) {
        report("Error opening input file", last_error());
        return false;
    }
    // Our own blocks are large; stdio's buffer would only add a copy.
    std::setvbuf(in.get(), nullptr, _IONBF, 0);

    std::error_code error;
    PendingOutput out(out_path);
    if (!out.open(error)) {
        report("Error opening output file", error);
        return false;
    }
    switch (convert_stream(in.get(), out, full, hex, shape, error)) {
    case StreamFailure::reading:
        report("Error reading input file", error);
        return false;
    case StreamFailure::writing:
        report("Error writing output file", error);
        return false;
    case StreamFailure::none:
        break;
    }
    if (!out.commit(error)) {
        report("Error writing output file", error);
        return false;
    }
    std::printf("File processing complete. Output saved to: %s\n",
                out_path.c_str());
    return true;
}

}  // namespace facetab
