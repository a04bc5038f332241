#include "facetab/run/pending_csv.hpp"

#include <cerrno>
#include <cstdio>

#include "platform/last_error.hpp"

namespace facetab {

namespace {

// How much CSV is written between two hints to store it: each hint costs
// a system call that may reach the disk driver.
constexpr std::size_t store_step = std::size_t{4} << 20;

}  // namespace

bool PendingCsv::open(std::error_code& error)
{
    if (target_.empty()) {
        // No name names nothing, on every platform.
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    return open_pending_file(target_, pending_, error);
}

bool PendingCsv::write(std::string_view bytes, std::error_code& error)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), pending_.file) != bytes.size()) {
        error = last_error();
        return false;
    }
    written_ += bytes.size();
    return true;
}

bool PendingCsv::cut_back(std::uint64_t size, std::error_code& error)
{
    if (pending_.direct) {
        error = std::make_error_code(std::errc::invalid_seek);
        return false;
    }
    if (!cut_pending_file(pending_.file, size, error)) {
        return false;
    }
    written_ = size;
    return true;
}

bool PendingCsv::write_and_store(std::string_view rows, std::error_code& error)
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

bool PendingCsv::commit(std::error_code& error)
{
    // A write that failed earlier leaves its mark on the stream even when
    // the flush now succeeds.
    errno = 0;
    if (std::fflush(pending_.file) != 0 || std::ferror(pending_.file) != 0) {
        error = last_error();
        if (!error) {
            error = std::make_error_code(std::errc::io_error);
        }
        discard_pending_file(pending_);
        return false;
    }
    if (pending_.direct) {
        // The target itself: closed, and nothing to rename.
        const bool closed = std::fclose(pending_.file) == 0;
        pending_.file = nullptr;
        if (!closed) {
            error = last_error();
        }
        pending_ = PendingFile{};
        return closed;
    }
    return commit_pending_file(pending_, target_, error);
}

}  // namespace facetab
