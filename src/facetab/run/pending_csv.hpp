// A CSV under construction: a new file in its target's directory that no
// one sees by the target's name until it is complete, and that is gone
// unless it is given that name. An old file of that name stays as it was
// until the new one replaces it in one step, keeping its permission bits.
// A map's CSV and a table of many maps are both written this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/files/pending_file.hpp"

namespace facetab {

class PendingCsv {
public:
    explicit PendingCsv(std::string target) : target_(std::move(target)) {}
    PendingCsv(const PendingCsv&) = delete;
    PendingCsv& operator=(const PendingCsv&) = delete;
    ~PendingCsv() { discard_pending_file(pending_); }

    const std::string& target() const noexcept { return target_; }

    bool open(std::error_code& error);

    bool write(std::string_view bytes, std::error_code& error);

    // Writes `rows` and, every few MB, hands what was written so far on to
    // the system to store, so that the CSV is mostly stored by the time it
    // replaces an old one (which would otherwise wait for all of it).
    bool write_and_store(std::string_view rows, std::error_code& error);

    // Flushes and checks what was written, and gives the file the
    // target's name; on failure the file is gone and an old one stays.
    bool commit(std::error_code& error);

    // Bytes written so far.
    std::uint64_t written() const noexcept { return written_; }

    // True when the target takes the bytes as they come (a device, a FIFO,
    // a pipe): nothing written can be taken back, and there is no old file
    // to keep. Known once the file is open.
    bool direct() const noexcept { return pending_.direct; }

    // Takes back what was written after the first `size` bytes; a direct
    // target cannot.
    bool cut_back(std::uint64_t size, std::error_code& error);

    // Removes the file now, as the destructor would.
    void discard() noexcept { discard_pending_file(pending_); }

private:
    std::string target_;
    PendingFile pending_;
    std::size_t unstored_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace facetab
