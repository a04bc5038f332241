/*
 * Keeps two blocks in turn between a reading thread and the caller of next(). The thread fills a
 * block whose full flag is clear, sets the flag and moves to the other; next() waits for that
 * flag, lends the block out and clears the flag on the following call. Both sides start at block 0
 * and alternate, so blocks arrive in file order. The mutex guards the flags and the error, not the
 * bytes, which belong to one side at a time.
 */
#include "block_reader.hpp"

#include <cerrno>

namespace facetab {

BlockReader::BlockReader(std::FILE* in, std::size_t block_size) : in_(in)
{
    for (Block& block : blocks_) {
        block.bytes.resize(block_size);
    }
    try {
        thread_ = std::thread([this] { read_ahead(); });
    } catch (const std::system_error&) {
        // No thread to be had: next() reads each block itself.
    }
}

BlockReader::~BlockReader()
{
    {
        // Set under the mutex, so that the thread cannot test the condition, miss the change and
        // then sleep through the notification.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool BlockReader::read_block(Block& block)
{
    // Cleared first, so that the number read after a failure does not come from an earlier call.
    errno = 0;
    block.size = std::fread(block.bytes.data(), 1, block.bytes.size(), in_);
    if (block.size == block.bytes.size()) {
        return true;
    }
    if (std::ferror(in_) != 0) {
        const std::error_code error(errno, std::generic_category());
        const std::lock_guard<std::mutex> lock(mutex_);
        error_ = error;
    }
    return false;
}

void BlockReader::read_ahead()
{
    for (unsigned index = 0;; index ^= 1) {
        Block& block = blocks_[index];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !block.full; });
            if (stop_) {
                return;
            }
        }
        // The block is ours until it is marked full.
        const bool more = read_block(block);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            block.full = true;
        }
        changed_.notify_all();
        if (!more) {
            return;
        }
    }
}

std::string_view BlockReader::next()
{
    if (finished_) {
        return {};
    }
    // Without a thread one block is enough: the caller has finished with it by the time it asks
    // again.
    if (!thread_.joinable()) {
        Block& block = blocks_[0];
        finished_ = !read_block(block);
        return {block.bytes.data(), block.size};
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (handed_out_) {
        // The caller is done with the block handed out last time.
        blocks_[next_ ^ 1].full = false;
        handed_out_ = false;
        changed_.notify_all();
    }
    Block& block = blocks_[next_];
    changed_.wait(lock, [&] { return block.full; });
    handed_out_ = true;
    next_ ^= 1;
    // A file of exactly two block sizes gives two full blocks and then an empty one, which is what
    // ends it.
    finished_ = block.size < block.bytes.size();
    return {block.bytes.data(), block.size};
}

std::error_code BlockReader::error() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace facetab
