#include "facetab/run/chunk_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "facetab/bits.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/csv/row_writer.hpp"
#include "platform/usable_cpus.hpp"
#include "facetab/run/work_pool.hpp"

namespace facetab {

namespace {

// What a chunk's buffers may keep between uses; more, grown for long lines
// or long rows, is let go of once the chunk is written.
constexpr std::size_t kept_rows_capacity = std::size_t{4} << 20;

struct Chunk {
    CharBuffer text;       // the chunk's lines, and the start of one more
    std::size_t size = 0;  // bytes of whole lines at the start of text
    bool last = false;     // the map ends with this chunk
    BrushContext context;  // the state at the chunk's first line
    CharBuffer rows;
    CharBuffer records;  // with `records`
    FaceCounts faces;    // of this chunk's lines
    StateChange change;  // how the chunk's lines change the state
    // Guarded by the pipeline's mutex: the change is worked out, the start
    // state is known, a thread has taken the conversion on, it is done.
    bool change_known = false;
    bool start_known = false;
    bool claimed = false;
    bool converted = false;
    bool oversized = false;  // grew for a long line
};

// Converts the chunk from the state its first line starts in, or, with
// `go_on`, from where the scanner left off (the chunks in map order on one
// thread, with no state worked out ahead).
void convert_chunk(Chunk& chunk, MapScanner& scanner, bool go_on = false)
{
    if (!go_on) {
        // The chunk's buffer, emptied when it was last written, is used
        // again.
        scanner.row_buffer().swap(chunk.rows);
        scanner.record_buffer().swap(chunk.records);
        scanner.restart(chunk.context);
    }
    scanner.feed(chunk.text.text().substr(0, chunk.size));
    if (chunk.last) {
        scanner.finish();
    }
    chunk.rows.swap(scanner.row_buffer());
    chunk.records.swap(scanner.record_buffer());
    chunk.faces = scanner.take_faces();
}

// The most workers one map is spread over: their chunks' places in the
// ring fit the bits of one word.
constexpr unsigned most_workers = 31;

// A ring of chunks, each in turn filled by the caller, then followed,
// converted and written as tasks of a pool of threads, in the order they
// were filled. Each chunk's task works out how the chunk changes the
// state; as the changes come in, in order, the start states follow, and a
// chunk whose start state is known is converted, by the task that followed
// it or by a task of its own. Whichever thread converts the chunk next in
// line writes it, and every converted chunk after it. No thread waits for
// another except the caller, which takes part in the pool's urgent work
// while it waits for room. Until the pool is started, and where there is
// none, every chunk is converted and written as it is handed on.
class ChunkPipeline {
public:
    ChunkPipeline(const WriteRows& write, const WriteRows& write_records,
                  const ConvertOptions& options, const MapContext& context,
                  std::string_view newline, const StreamShape& shape,
                  std::size_t chunk_size)
        : write_(write), write_records_(write_records),
          scanner_(options, context, newline), options_(options), context_(context),
          newline_(newline), workers_(std::min(shape.workers, most_workers)),
          shared_pool_(shape.pool), oversized_above_(2 * chunk_size)
    {
        // Two chunks for each worker, one being converted and one waiting,
        // plus one being written and one being filled. The chunks hold no
        // memory until they are filled.
        chunks_.resize(2 * std::size_t{workers_} + 2);
    }

    // Brings in the pool (the shared one, or one of the pipeline's own),
    // before the first chunk is handed on: only a map of more than one
    // chunk is worth it; later calls do nothing. Without a pool the chunks
    // are converted as they are handed on.
    void start_threads()
    {
        if (workers_ == 0 || filled_ != 0 || pool_ != nullptr) {
            return;
        }
        WorkPool* pool = shared_pool_;
        if (pool == nullptr) {
            own_pool_ = std::make_unique<WorkPool>(workers_);
            pool = own_pool_.get();
        }
        if (pool->size() == 0) {
            own_pool_.reset();  // not a thread to be had: do it all here
            return;
        }
        pool_ = pool;
    }

    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;

    // After a failure or an early end: the chunks still on their way are
    // passed over, and their tasks are waited for.
    ~ChunkPipeline()
    {
        if (pool_ != nullptr) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                failed_ = true;
            }
            pool_->help_until([this] { return all_written(); });
        }
        own_pool_.reset();
    }

    // The chunk to fill next, once it is free; null once a write failed.
    Chunk* next_empty()
    {
        if (pool_ == nullptr) {
            return failed_ ? nullptr : &chunks_.front();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // All full: wait until half of them are written and fill those in
        // one go. Waking a thread costs tens of microseconds on some
        // machines, too much to pay for every chunk. A chunk that grew for
        // a long line is written before the next one is filled, so that
        // only one such chunk is held at a time, not a ring of them.
        const bool full = filled_ - written_ == chunks_.size();
        const auto room = [&] {
            return failed_ || ((!full || filled_ - written_ <= chunks_.size() / 2) &&
                               oversized_ == 0);
        };
        if (!room()) {
            lock.unlock();
            pool_->help_until([&] {
                const std::lock_guard<std::mutex> relock(mutex_);
                return room();
            });
            lock.lock();
        }
        return failed_ ? nullptr : &chunk_at(filled_);
    }

    // Hands on the chunk next_empty() returned, once it is filled.
    void hand_on()
    {
        if (pool_ == nullptr) {
            Chunk& chunk = chunks_.front();
            ++filled_;
            convert_chunk(chunk, scanner_, true);
            std::unique_lock<std::mutex> lock(mutex_);
            write(chunk, lock);
            return;
        }
        std::uint64_t index = 0;
        Ready ready;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            Chunk& chunk = chunk_at(filled_);
            chunk.oversized = chunk.text.text().size() > oversized_above_;
            oversized_ += chunk.oversized ? 1 : 0;
            index = filled_++;
            ready = find_start_states(no_chunk);
        }
        post(ready);
        pool_->post_urgent([this, index] { follow_chunk(index); });
    }

    // Waits until every chunk handed on is written, or passed over after a
    // failure; says which failure there was, with the error. `faces` gets
    // the counts of all chunks written.
    StreamFailure finish(std::error_code& error, FaceCounts& faces)
    {
        if (pool_ != nullptr) {
            pool_->help_until([this] { return all_written(); });
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        error = error_;
        faces = faces_;
        return failure_;
    }

private:
    static constexpr std::uint64_t no_chunk = UINT64_MAX;

    // Chunks whose conversion was taken on, for tasks to be posted: bit i
    // stands for chunk first + i.
    struct Ready {
        std::uint64_t first = 0;
        std::uint64_t chunks = 0;
    };

    Chunk& chunk_at(std::uint64_t index) noexcept
    {
        return chunks_[index % chunks_.size()];
    }

    bool all_written()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return written_ == filled_;
    }

    // The first failure stops all later writing and reading. Called with
    // the mutex held.
    void fail(StreamFailure failure, const std::error_code& error) noexcept
    {
        if (failure_ == StreamFailure::none) {
            failure_ = failure;
            error_ = error;
        }
        failed_ = true;
    }

    void fail_for_memory() noexcept
    {
        // Reported as the reading failure it comes closest to.
        fail(StreamFailure::reading,
             std::make_error_code(std::errc::not_enough_memory));
    }

    // Writes the chunk's rows unless something failed before, and empties
    // it. Called with the mutex held (`lock`), which it lets go of while
    // writing. A write that runs short of memory (rows kept in memory, for
    // one table of many maps) fails the conversion as a conversion that
    // runs short does: a worker thread must not let it escape.
    void write(Chunk& chunk, std::unique_lock<std::mutex>& lock)
    {
        std::error_code error;
        bool written = true;
        bool out_of_memory = false;
        if (!failed_) {
            lock.unlock();
            try {
                written =
                    write_(chunk.rows.text(), error) &&
                    (!write_records_ || write_records_(chunk.records.text(), error));
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            }
            lock.lock();
        }
        chunk.rows.clear_and_shrink(kept_rows_capacity);
        chunk.records.clear_and_shrink(kept_rows_capacity);
        if (out_of_memory) {
            fail_for_memory();
        } else if (!written) {
            fail(StreamFailure::writing, error);
        }
        if (chunk.oversized) {
            chunk.text.clear_and_shrink(0);  // not kept for the next use
            chunk.oversized = false;
            --oversized_;
        }
        faces_ += chunk.faces;
        chunk.converted = false;
        chunk.claimed = false;
        chunk.change = StateChange();
        chunk.change_known = false;
        chunk.start_known = false;
        ++written_;
    }

    // The state each chunk starts in, as far as the changes of the chunks
    // before it are known: the state the previous chunk started in with
    // its change applied. A change that cannot tell has its chunk followed
    // from that state instead. Chunks whose change was known already are
    // taken on and returned, but for `own`, whose task converts it itself.
    // Called with the mutex held.
    Ready find_start_states(std::uint64_t own) noexcept
    {
        Ready ready;
        ready.first = started_;
        for (; started_ != filled_; ++started_) {
            Chunk& chunk = chunk_at(started_);
            if (!chunk.start_known) {
                chunk.context = next_start_;
                chunk.start_known = true;
                if (chunk.change_known && started_ != own) {
                    chunk.claimed = true;
                    ready.chunks |= std::uint64_t{1} << (started_ - ready.first);
                }
            }
            if (!chunk.change_known) {
                break;
            }
            try {
                if (!chunk.last && !chunk.change.apply(next_start_)) {
                    follow_map_text(chunk.text.text().substr(0, chunk.size),
                                    next_start_);
                }
            } catch (const std::bad_alloc&) {
                fail_for_memory();  // the chunks after this one are passed over
            }
        }
        return ready;
    }

    // Posts a conversion task for each chunk in `ready`.
    void post(const Ready& ready)
    {
        for (std::uint64_t left = ready.chunks; left != 0; left &= left - 1) {
            const std::uint64_t index = ready.first + bits::lowest_bit(left);
            pool_->post_urgent([this, index] { convert_and_write(index); });
        }
    }

    // A chunk's first task: how the chunk changes the state, worked out
    // side by side with the other chunks; then its conversion, if its
    // start state is known by then.
    void follow_chunk(std::uint64_t index)
    {
        Chunk& chunk = chunk_at(index);
        bool followed = true;
        if (!chunk.last && !failed_) {
            try {
                chunk.change.follow(chunk.text.text().substr(0, chunk.size));
            } catch (const std::bad_alloc&) {
                followed = false;
            }
        }
        bool convert_here = false;
        Ready ready;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!followed) {
                fail_for_memory();
            }
            chunk.change_known = true;
            ready = find_start_states(index);
            if (chunk.start_known && !chunk.claimed) {
                chunk.claimed = true;
                convert_here = true;
            }
        }
        // Every chunk in `ready`, and this one when converted here, is
        // still to be written: the pipeline is still there.
        post(ready);
        if (convert_here) {
            convert_and_write(index);
        }
    }

    // Converts a chunk whose start state is known; then, if no other
    // thread is writing, writes every converted chunk next in line.
    void convert_and_write(std::uint64_t index)
    {
        Chunk& chunk = chunk_at(index);
        bool converted = true;
        if (failed_) {
            chunk.rows.clear();
            chunk.records.clear();
        } else {
            try {
                MapScanner scanner(options_, context_, newline_);
                convert_chunk(chunk, scanner);
            } catch (const std::bad_alloc&) {
                converted = false;
                chunk.rows.clear();
                chunk.records.clear();
            }
        }
        WorkPool* const pool = pool_;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!converted) {
            fail_for_memory();
        }
        chunk.converted = true;
        if (writing_) {
            return;  // the writing thread comes to it
        }
        writing_ = true;
        while (written_ != filled_ && chunk_at(written_).converted) {
            Chunk& next = chunk_at(written_);
            const bool was_oversized = next.oversized;
            write(next, lock);
            if (was_oversized || filled_ - written_ == chunks_.size() / 2) {
                pool->wake_waiters();  // the reader may have room now
            }
        }
        writing_ = false;
        lock.unlock();
        // Past this point the pipeline may be gone.
        pool->wake_waiters();
    }

    const WriteRows& write_;
    const WriteRows& write_records_;
    MapScanner scanner_;  // for converting without threads
    ConvertOptions options_;
    MapContext context_;
    std::string_view newline_;
    unsigned workers_;
    WorkPool* shared_pool_;
    std::unique_ptr<WorkPool> own_pool_;
    WorkPool* pool_ = nullptr;  // the pool in use, once started
    std::vector<Chunk> chunks_;
    // Counts of chunks since the start; chunk n sits at chunks_[n % size].
    std::uint64_t filled_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;  // chunks before this one have their start state
    BrushContext next_start_;    // the state chunk started_ starts in
    bool writing_ = false;       // a thread is writing chunks
    // Set under the mutex; read without it to pass work over.
    std::atomic<bool> failed_{false};
    StreamFailure failure_ = StreamFailure::none;
    std::error_code error_;
    std::size_t oversized_above_;  // text of more bytes makes a chunk oversized
    unsigned oversized_ = 0;       // such chunks handed on and not yet written
    FaceCounts faces_;
    std::mutex mutex_;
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
    // A worker for each processor the process may use but one, which the
    // reading thread takes: it converts chunks too while it waits for
    // room, and a worker on its processor as well would make the whole
    // slower. Up to eight: more convert no faster (the figures are in
    // doc/performance.md).
    shape.workers = std::min(cpus - 1, 8U);
    return shape;
}

StreamResult convert_map_stream(const ReadBytes& read, const WriteRows& write,
                                const ConvertOptions& options,
                                const MapContext& context, std::string_view newline,
                                const StreamShape& shape,
                                const WriteRows& write_records)
{
    StreamResult result;
    const std::size_t chunk_size = std::max<std::size_t>(shape.chunk_size, 1);
    ChunkPipeline pipeline(write, write_records, options, context, newline, shape,
                           chunk_size);
    std::string carried;  // the start of a line the last chunk cut off
    for (;;) {
        Chunk* const chunk = pipeline.next_empty();
        if (chunk == nullptr) {
            break;  // something failed: finish says what
        }
        CharBuffer& text = chunk->text;
        if (text.capacity() > 2 * (carried.size() + chunk_size)) {
            text.clear_and_shrink(0);  // it grew for a long line
        }
        text.clear();
        text.append(carried);
        std::size_t kept = 0;  // bytes up to the last newline
        chunk->last = false;
        // Read until the chunk holds a whole line or the map ends; a line
        // longer than a chunk so far makes the chunk grow with it.
        for (;;) {
            char* const into = text.room(chunk_size);
            const std::size_t count = read(into, chunk_size, result.error);
            if (count < chunk_size && result.error) {
                result.failure = StreamFailure::reading;
                return result;
            }
            const std::size_t lines = after_last_newline(into, count);
            text.keep_until(into + count);
            const std::size_t size = text.text().size();
            if (count < chunk_size) {
                chunk->last = true;
                kept = size;
                break;
            }
            if (lines != 0) {
                kept = size - count + lines;
                break;
            }
        }
        const std::size_t size = text.text().size();
        chunk->size = kept;
        if (!chunk->last) {
            // A map of more than one chunk: the workers start before its
            // first chunk is handed on (start_threads does nothing after).
            pipeline.start_threads();
            if (carried.capacity() > 2 * chunk_size && size - kept <= chunk_size) {
                std::string().swap(carried);
            }
            carried.assign(text.text().substr(kept));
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
