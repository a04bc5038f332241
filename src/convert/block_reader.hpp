// Reading a file in large blocks, one block ahead of the conversion: a
// thread of its own copies the next block out of the operating system
// while the caller converts the one before, so reading costs next to no
// time of the conversion's own.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace facetab {

class BlockReader {
public:
    // Starts reading `in` (which must outlive the reader). Where no thread
    // can be started, every block is read when it is asked for.
    BlockReader(std::FILE* in, std::size_t block_size);
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;
    // Stops reading, waiting for a read in progress to end.
    ~BlockReader();

    // The next block of the file, valid until the next call. A block
    // shorter than the block size is the last one: the file ends there,
    // or reading failed there and error() says why.
    std::string_view next();
    std::error_code error() const;

private:
    struct Block {
        std::vector<char> bytes;
        std::size_t size = 0;
        bool full = false;  // read, not yet handed out and given back
    };

    void read_ahead();
    // Fills `block`; false at the end of the file or on an error.
    bool read_block(Block& block);

    std::FILE* in_;
    Block blocks_[2];
    unsigned next_ = 0;      // the block next() hands out next
    bool handed_out_ = false;  // blocks_[next_ ^ 1] is with the caller
    bool finished_ = false;    // the last block was handed out
    bool stop_ = false;
    std::error_code error_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: starts once everything above is built
};

}  // namespace facetab
