/*
 * Passes filled row buffers to a writing thread through a single slot, pending_. hand_over() waits
 * for the slot to be empty, swaps the caller's rows in and returns before they are written; the
 * thread writes them, clears the buffer and frees the slot. A failed write therefore shows up in a
 * later hand_over() or in flush(), so flush() has to come last to learn how the final block went.
 * The first error is kept.
 */
#include "block_writer.hpp"

#include <utility>

namespace facetab {

BlockWriter::BlockWriter(Write write) : write_(std::move(write))
{
    try {
        thread_ = std::thread([this] { write_behind(); });
    } catch (const std::system_error&) {
        // No thread to be had: hand_over() writes each block itself.
    }
}

BlockWriter::~BlockWriter()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BlockWriter::write_behind()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || has_pending_; });
        // Pending rows are looked at before stop_, so a block handed over just before destruction
        // is still written.
        if (!has_pending_) {
            return;  // stopped with nothing left to write
        }
        // The block is the thread's until has_pending_ is cleared.
        lock.unlock();
        std::error_code error;
        // After a failure blocks are dropped unwritten. failed_ can be read without the lock here
        // because, while the thread runs, nothing else changes it.
        const bool written = failed_ || write_(pending_.text(), error);
        pending_.clear();
        lock.lock();
        if (!written && !failed_) {
            failed_ = true;
            error_ = error;
        }
        has_pending_ = false;
        changed_.notify_all();
    }
}

void BlockWriter::wait_idle(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [&] { return !has_pending_; });
}

bool BlockWriter::hand_over(RowBuffer& rows, std::error_code& error)
{
    if (!thread_.joinable()) {
        // The error goes straight into error_, so later calls report the same one.
        if (!failed_ && !write_(rows.text(), error_)) {
            failed_ = true;
        }
        rows.clear();
        error = error_;
        return !failed_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wait_idle(lock);
    if (failed_) {
        error = error_;
        return false;
    }
    // The written buffer, now empty, goes back to the caller.
    pending_.swap(rows);
    has_pending_ = true;
    changed_.notify_all();
    return true;
}

bool BlockWriter::flush(std::error_code& error)
{
    // The lock is taken only when there is a thread to share the state with; otherwise each block
    // was already written inside hand_over().
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (thread_.joinable()) {
        lock.lock();
        wait_idle(lock);
    }
    error = error_;
    return !failed_;
}

}  // namespace facetab
