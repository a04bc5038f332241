#include "map_stream.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "map_scanner.hpp"
#include "row_writer.hpp"
#include "usable_cpus.hpp"

namespace facetab {

namespace {

// What a chunk's buffers may keep between uses; more, grown for long lines
// or long rows, is let go of once the chunk is written.
constexpr std::size_t kept_rows_capacity = std::size_t{4} << 20;

struct Chunk {
    std::vector<char> text;  // room for the bytes; `size` of them are used
    std::size_t size = 0;
    bool last = false;     // the map ends with this chunk
    BrushContext context;  // the state at the chunk's first line
    RowBuffer rows;
    FaceCounts faces;    // of this chunk's lines
    StateChange change;  // how the chunk's lines change the state
    // Guarded by the pipeline's mutex: the change is worked out, the start
    // state is known, the chunk is converted.
    bool change_known = false;
    bool start_known = false;
    bool converted = false;
    bool oversized = false;  // grew for a long line; guarded by the mutex
};

// Converts the chunk from the state its first line starts in, or, with
// `go_on`, from where the scanner left off (the chunks in map order on one
// thread, with no state worked out ahead).
void convert_chunk(Chunk& chunk, MapScanner& scanner, bool go_on = false)
{
    if (!go_on) {
        scanner.restart(chunk.context);
    }
    scanner.feed({chunk.text.data(), chunk.size});
    if (chunk.last) {
        scanner.finish();
    }
    // The chunk's emptied buffer goes to the scanner for the next chunk.
    chunk.rows.swap(scanner.row_buffer());
    chunk.faces = scanner.take_faces();
}

// A ring of chunks, each in turn filled by the caller, converted by one of
// the workers and written by the writer, which takes them in the order
// they were filled. Until the threads are started, and where none can be,
// every chunk is converted and written as it is handed on.
class ChunkPipeline {
public:
    ChunkPipeline(const WriteRows& write, const ConvertOptions& options,
                  std::string_view newline, unsigned workers, std::size_t chunk_size)
        : write_(write), scanner_(options, newline), options_(options),
          newline_(newline), workers_(workers), oversized_above_(2 * chunk_size)
    {
        // Two chunks for each worker, one being converted and one waiting,
        // plus one being written and one being filled. The chunks hold no
        // memory until they are filled.
        chunks_.resize(2 * std::size_t{workers} + 2);
    }

    // Starts the workers and the writer, before the first chunk is handed
    // on: only a map of more than one chunk is worth them; later calls do
    // nothing. Without them the chunks are converted as they are handed on;
    // on threads the workers find the state each chunk starts in.
    void start_threads()
    {
        if (workers_ == 0 || filled_ != 0) {
            return;
        }
        try {
            threads_.emplace_back([this] { write_chunks(); });
            for (unsigned i = 0; i < workers_; ++i) {
                threads_.emplace_back([this] { convert_chunks(); });
            }
        } catch (const std::system_error&) {
            // Not a thread to be had: do it all here instead.
            stop_threads();
        }
    }

    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // Stops, waiting for a conversion or a write in progress to end.
    ~ChunkPipeline() { stop_threads(); }

    // The chunk to fill next, once it is free; null once a write failed.
    Chunk* next_empty()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (filled_ - written_ == chunks_.size()) {
            // All full: wait until half of them are written and fill those
            // in one go. Waking a thread costs tens of microseconds on some
            // machines, too much to pay for every chunk.
            emptied_.wait(lock, [&] {
                return failed_ || filled_ - written_ <= chunks_.size() / 2;
            });
        }
        // A chunk that grew for a long line is written before the next one
        // is filled, so that only one such chunk is held at a time, not a
        // ring of them.
        emptied_.wait(lock, [&] { return failed_ || oversized_ == 0; });
        return failed_ ? nullptr : &to_fill();
    }

    // Hands on the chunk next_empty() returned, once it is filled.
    void hand_on()
    {
        if (threads_.empty()) {
            Chunk& chunk = to_fill();
            ++filled_;
            convert_chunk(chunk, scanner_, true);
            write(chunk);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Chunk& chunk = chunk_at(filled_);
            chunk.oversized = chunk.text.size() > oversized_above_;
            oversized_ += chunk.oversized ? 1 : 0;
            ++filled_;
            find_start_states();
        }
        filled_one_.notify_one();
    }

    // Waits until every chunk handed on is written, or passed over after a
    // failure; says which failure there was, with the error. `faces` gets
    // the counts of all chunks written.
    StreamFailure finish(std::error_code& error, FaceCounts& faces)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        emptied_.wait(lock, [&] { return written_ == filled_; });
        error = error_;
        faces = faces_;
        return failure_;
    }

private:
    Chunk& chunk_at(std::uint64_t index) noexcept
    {
        return chunks_[index % chunks_.size()];
    }

    // The chunk to fill next: on one thread always the same one.
    Chunk& to_fill() noexcept
    {
        return threads_.empty() ? chunks_.front() : chunk_at(filled_);
    }

    // The first failure stops all later writing and reading.
    void fail(StreamFailure failure, const std::error_code& error) noexcept
    {
        if (!failed_) {
            failure_ = failure;
            error_ = error;
            failed_ = true;
            started_one_.notify_all();  // no worker waits for a start state now
        }
    }

    // Writes the chunk's rows unless something failed before, and empties
    // it.
    void write(Chunk& chunk)
    {
        std::error_code error;
        const bool written = failed_ || write_(chunk.rows.text(), error);
        chunk.rows.clear_and_shrink(kept_rows_capacity);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!written) {
            fail(StreamFailure::writing, error);
        }
        if (chunk.oversized) {
            std::vector<char>().swap(chunk.text);  // not kept for the next use
            chunk.oversized = false;
            --oversized_;
        }
        faces_ += chunk.faces;
        chunk.converted = false;
        chunk.change = StateChange();
        chunk.change_known = false;
        chunk.start_known = false;
        ++written_;
    }

    // The state each chunk starts in, as far as the changes of the chunks
    // before it are known: the state the previous chunk started in with
    // its change applied. A change that cannot tell has its chunk followed
    // from that state instead. Called with the mutex held.
    void find_start_states()
    {
        for (;;) {
            if (started_ == filled_) {
                return;
            }
            Chunk& chunk = chunk_at(started_);
            if (!chunk.start_known) {
                chunk.context = next_start_;
                chunk.start_known = true;
                started_one_.notify_all();
            }
            if (!chunk.change_known) {
                return;
            }
            if (!chunk.last && !chunk.change.apply(next_start_)) {
                follow_map_text({chunk.text.data(), chunk.size}, next_start_);
            }
            ++started_;
        }
    }

    void convert_chunks()
    {
        MapScanner scanner(options_, newline_);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            filled_one_.wait(lock, [&] { return stop_ || taken_ < filled_; });
            if (stop_) {
                return;
            }
            Chunk& chunk = chunk_at(taken_++);
            lock.unlock();
            bool converted = true;
            try {
                // How the chunk changes the state, worked out side by side
                // with the other workers; then the state it starts in, once
                // the chunks before it have told theirs.
                if (!chunk.last) {
                    chunk.change.follow({chunk.text.data(), chunk.size});
                }
                lock.lock();
                chunk.change_known = true;
                find_start_states();
                started_one_.wait(lock, [&] {
                    return stop_ || failed_ || chunk.start_known;
                });
                const bool go = chunk.start_known && !failed_;
                lock.unlock();
                if (go) {
                    convert_chunk(chunk, scanner);
                } else {
                    chunk.rows.clear();
                }
            } catch (const std::bad_alloc&) {
                // Reported as the reading failure it comes closest to; the
                // chunks still on their way are passed over.
                converted = false;
                chunk.rows.clear();
            }
            if (!lock.owns_lock()) {
                lock.lock();
            }
            if (stop_) {
                return;
            }
            if (!converted) {
                fail(StreamFailure::reading,
                     std::make_error_code(std::errc::not_enough_memory));
            }
            chunk.converted = true;
            converted_one_.notify_one();
        }
    }

    void write_chunks()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            converted_one_.wait(lock, [&] {
                return stop_ || (written_ < filled_ && chunk_at(written_).converted);
            });
            if (stop_) {
                return;
            }
            Chunk& chunk = chunk_at(written_);
            lock.unlock();
            write(chunk);
            emptied_.notify_one();
            lock.lock();
        }
    }

    void stop_threads() noexcept
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        filled_one_.notify_all();
        started_one_.notify_all();
        converted_one_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        threads_.clear();
        stop_ = false;
    }

    const WriteRows& write_;
    MapScanner scanner_;  // for converting without threads
    ConvertOptions options_;
    std::string_view newline_;
    unsigned workers_;
    std::vector<Chunk> chunks_;
    // Counts of chunks since the start; chunk n sits at chunks_[n % size].
    std::uint64_t filled_ = 0;
    std::uint64_t taken_ = 0;  // by a worker
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // chunks before this one have their start state
    BrushContext next_start_;    // the state chunk started_ starts in
    bool stop_ = false;
    // Set under the mutex, read without it by the one thread that writes.
    std::atomic<bool> failed_{false};
    StreamFailure failure_ = StreamFailure::none;
    std::error_code error_;
    std::size_t oversized_above_;  // text of more bytes makes a chunk oversized
    unsigned oversized_ = 0;       // such chunks handed on and not yet written
    FaceCounts faces_;
    std::mutex mutex_;
    std::condition_variable filled_one_;     // workers wait on it
    std::condition_variable started_one_;    // workers wait on it for a start state
    std::condition_variable converted_one_;  // the writer waits on it
    std::condition_variable emptied_;        // the reading thread waits on it
    std::vector<std::thread> threads_;
};

// Where the bytes after the last newline of `text` start; 0 when it holds
// none.
std::size_t after_last_newline(const char* text, std::size_t size) noexcept
{
    while (size != 0 && text[size - 1] != '\n') {
        --size;
    }
    return size;
}

}  // namespace

StreamShape default_stream_shape() noexcept
{
    const unsigned cpus = usable_cpus();
    StreamShape shape;
    // A worker per processor the process may use, none on one: on two
    // processors two workers beat one, though the reading and writing
    // threads share them. Beyond four, reading the map and writing the CSV
    // on their own threads set the pace: on 15 processors, eight workers
    // took 0.92 times the time of four for a 128 MB map, within the noise,
    // for twice the memory.
    shape.workers = cpus <= 1 ? 0 : std::min(cpus, 4U);
    return shape;
}

StreamResult convert_map_stream(const ReadBytes& read, const WriteRows& write,
                                const ConvertOptions& options,
                                std::string_view newline, const StreamShape& shape)
{
    StreamResult result;
    const std::size_t chunk_size = std::max<std::size_t>(shape.chunk_size, 1);
    ChunkPipeline pipeline(write, options, newline, shape.workers, chunk_size);
    std::string carried;  // the start of a line the last chunk cut off
    for (;;) {
        Chunk* const chunk = pipeline.next_empty();
        if (chunk == nullptr) {
            break;  // something failed: finish says what
        }
        std::vector<char>& text = chunk->text;
        if (text.capacity() > 2 * (carried.size() + chunk_size)) {
            std::vector<char>().swap(text);  // it grew for a long line
        }
        if (text.size() < carried.size() + chunk_size) {
            text.resize(carried.size() + chunk_size);
        }
        std::memcpy(text.data(), carried.data(), carried.size());
        std::size_t size = carried.size();
        std::size_t kept = 0;  // bytes up to the last newline
        chunk->last = false;
        // Read until the chunk holds a whole line or the map ends.
        for (;;) {
            const std::size_t count =
                read(text.data() + size, chunk_size, result.error);
            if (count < chunk_size && result.error) {
                result.failure = StreamFailure::reading;
                return result;
            }
            const std::size_t lines = after_last_newline(text.data() + size, count);
            size += count;
            if (count < chunk_size) {
                chunk->last = true;
                kept = size;
                break;
            }
            if (lines != 0) {
                kept = size - count + lines;
                break;
            }
            // A line longer than a chunk so far: the chunk grows with it.
            if (text.size() < size + chunk_size) {
                text.resize(size + chunk_size);
            }
        }
        chunk->size = kept;
        if (!chunk->last) {
            // A map of more than one chunk: the workers start before its
            // first chunk is handed on (start_threads does nothing after).
            pipeline.start_threads();
            if (carried.capacity() > 2 * chunk_size && size - kept <= chunk_size) {
                std::string().swap(carried);
            }
            carried.assign(text.data() + kept, size - kept);
        }
        const bool last = chunk->last;
        pipeline.hand_on();
        if (last) {
            break;
        }
    }
    result.failure = pipeline.finish(result.error, result.faces);
    return result;
}

}  // namespace facetab
