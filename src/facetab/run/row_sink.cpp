#include "facetab/run/row_sink.hpp"

#include <new>

#include "facetab/csv/csv_layouts.hpp"

namespace facetab {

namespace {

// A map's name as its rows' lead in a table; a name that does not fit in
// memory fails the map as its rows would.
ConvertFailure make_lead(std::string_view map, std::string& lead,
                         std::error_code& error)
{
    try {
        lead = table_row_lead(map);
        return ConvertFailure::none;
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return ConvertFailure::reading_input;
    }
}

}  // namespace

ConvertFailure CsvSink::begin(std::error_code& error)
{
    if (!csv_.open(error)) {
        return ConvertFailure::opening_output;
    }
    std::string header;
    append_header(header, options_, native_newline);
    return csv_.write(header, error) ? ConvertFailure::none
                                     : ConvertFailure::writing_output;
}

bool CsvSink::write(std::string_view rows, std::error_code& error)
{
    return csv_.write_and_store(rows, error);
}

bool CsvSink::abort(std::error_code&)
{
    csv_.discard();
    return true;
}

bool CsvSink::commit(std::error_code& error) { return csv_.commit(error); }

ConvertFailure MemoryRows::begin(std::error_code& error)
{
    rows_.clear();
    return lead_.empty() ? make_lead(map_, lead_, error) : ConvertFailure::none;
}

bool MemoryRows::write(std::string_view rows, std::error_code&)
{
    rows_.append(rows);
    return true;
}

bool MemoryRows::abort(std::error_code&)
{
    rows_.clear();
    return true;
}

bool MemoryRows::commit(std::error_code&) { return true; }

namespace {

// What the records waiting for a checking thread may grow to before the
// thread that hands them on waits for it.
constexpr std::size_t most_waiting = std::size_t{64} << 20;

}  // namespace

FaceStudy::~FaceStudy() { stop_thread(false); }

ConvertFailure FaceStudy::begin(std::error_code& error)
{
    const ConvertFailure failure = rows_.begin(error);
    if (failure != ConvertFailure::none) {
        return failure;
    }
    stop_thread(false);
    checker_ = MapChecker();
    summarizer_ = MapSummarizer();
    classname_ = "worldspawn";
    carry_.clear();
    findings_.clear();
    summary_ = MapSummary();
    first_.clear();
    has_first_ = false;
    alone_ = false;
    out_of_memory_ = false;
    return ConvertFailure::none;
}

void FaceStudy::check(std::string_view records)
{
    // Every block of rows is whole records; a record cut off between two
    // would be taken whole all the same.
    const auto study = [this](const FaceRecord& record) {
        checker_.face(record);
        if (summarize_) {
            summarizer_.record(record);
        }
    };
    if (!carry_.empty()) {
        carry_.append(records);
        carry_.erase(0, take_records(carry_, classname_, study));
        return;
    }
    const std::size_t taken = take_records(records, classname_, study);
    carry_.assign(records.substr(taken));
}

void FaceStudy::check_blocks()
{
    std::string block;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || last_; });
            if (drop_ || (waiting_.empty() && last_)) {
                return;
            }
            block.swap(waiting_);
            waiting_.clear();
        }
        changed_.notify_all();
        try {
            check(block);
        } catch (const std::bad_alloc&) {
            // The map fails as one that runs short of memory; nothing more
            // is checked.
            const std::lock_guard<std::mutex> lock(mutex_);
            out_of_memory_ = true;
            drop_ = true;
            waiting_.clear();
            changed_.notify_all();
            return;
        }
    }
}

void FaceStudy::stop_thread(bool keep)
{
    if (!thread_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        last_ = true;
        drop_ = !keep;
    }
    changed_.notify_all();
    thread_->join();
    thread_.reset();
    waiting_.clear();
    last_ = false;
    drop_ = false;
}

bool FaceStudy::write(std::string_view rows, std::error_code& error)
{
    return rows_.write(rows, error);
}

bool FaceStudy::write_records(std::string_view rows, std::error_code&)
{
    if (!has_first_ && !thread_) {
        first_.assign(rows);
        has_first_ = true;
        return true;
    }
    if (!thread_ && !alone_) {
        // A second block: the map comes in pieces, checked beside them;
        // on this thread where no other can be had.
        // The first block waits for the thread before it starts, so that
        // the thread is the only one to read it.
        waiting_ = std::move(first_);
        first_.clear();
        has_first_ = false;
        try {
            thread_ = std::make_unique<std::thread>([this] { check_blocks(); });
        } catch (const std::system_error&) {
            alone_ = true;
            check(waiting_);
            waiting_.clear();
        }
    }
    if (alone_) {
        check(rows);
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock,
                      [this] { return waiting_.size() < most_waiting || drop_; });
        if (!drop_) {
            waiting_.append(rows);
        }
    }
    changed_.notify_all();
    return true;
}

bool FaceStudy::abort(std::error_code& error)
{
    const bool aborted = rows_.abort(error);
    stop_thread(false);
    checker_ = MapChecker();
    carry_.clear();
    findings_.clear();
    first_.clear();
    has_first_ = false;
    alone_ = false;
    out_of_memory_ = false;
    return aborted;
}

bool FaceStudy::commit(std::error_code& error)
{
    if (!rows_.commit(error)) {
        stop_thread(false);
        return false;
    }
    if (thread_) {
        stop_thread(true);
    } else if (has_first_) {
        check(first_);
        first_.clear();
        has_first_ = false;
    }
    if (out_of_memory_) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
    findings_ = checker_.end();
    if (summarize_) {
        summary_ = summarizer_.end();
    }
    carry_.clear();
    return true;
}

ConvertFailure TablePart::begin(std::error_code& error)
{
    if (lead_.empty()) {
        const ConvertFailure failure = make_lead(map_, lead_, error);
        if (failure != ConvertFailure::none) {
            return failure;
        }
    }
    start_ = table_.written();
    begun_ = true;
    return ConvertFailure::none;
}

bool TablePart::write(std::string_view rows, std::error_code& error)
{
    return table_.write_and_store(rows, error);
}

bool TablePart::abort(std::error_code& error)
{
    if (!begun_) {
        return true;
    }
    begun_ = false;
    return table_.cut_back(start_, error);
}

bool TablePart::commit(std::error_code&)
{
    begun_ = false;
    return true;
}

}  // namespace facetab
