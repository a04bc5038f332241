// Writing the CSV in large blocks on a thread of its own: the conversion
// hands over a full buffer of rows and goes on filling another one while
// the block is copied into the operating system.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "row_writer.hpp"

namespace facetab {

class BlockWriter {
public:
    // Writes each block with `write`, which reports failure by returning
    // false and setting the error. Where no thread can be started, blocks
    // are written when they are handed over.
    using Write = std::function<bool(std::string_view, std::error_code&)>;
    explicit BlockWriter(Write write);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    // Stops, waiting for a write in progress to end.
    ~BlockWriter();

    // Takes the rows in `rows` to be written and leaves `rows` empty.
    // False, with the error, once a write has failed; nothing more is
    // written then.
    bool hand_over(RowBuffer& rows, std::error_code& error);
    // Waits until everything handed over is written.
    bool flush(std::error_code& error);

private:
    void write_behind();
    // Waits with `lock` held until no block is waiting to be written.
    void wait_idle(std::unique_lock<std::mutex>& lock);

    Write write_;
    RowBuffer pending_;        // being written, or empty
    bool has_pending_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::error_code error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: starts once everything above is built
};

}  // namespace facetab
