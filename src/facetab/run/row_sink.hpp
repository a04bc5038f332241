// Where the rows of one map's conversion go as it makes them: the map's
// own CSV, the map's part of one table file of many maps, or memory. A
// conversion begins its sink once the map is open, writes the rows in map
// order, and then commits it, or aborts it when the map fails, which takes
// back whatever it handed on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "facetab/check/rules.hpp"
#include "facetab/report/map_summary.hpp"
#include "facetab/convert_options.hpp"
#include "facetab/run/pending_csv.hpp"

namespace facetab {

enum class ConvertFailure {
    none,
    opening_input,
    opening_output,
    reading_input,
    writing_output,
};

class RowSink {
public:
    RowSink() = default;
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;
    virtual ~RowSink() = default;

    // Before the first row: a CSV of its own is created and given its
    // header. Returns what failed, with the error, or none.
    virtual ConvertFailure begin(std::error_code& error) = 0;

    // What every row starts with before its classname: in one table of
    // many maps, the map's name as a field and a comma; else nothing.
    // Known once begun.
    virtual std::string_view row_lead() const noexcept { return {}; }

    virtual bool write(std::string_view rows, std::error_code& error) = 0;

    // With `records`: the records of the faces whose rows came last
    // (check/face_record.hpp). Only a sink that studies the faces takes
    // them; the others let them go.
    virtual bool write_records(std::string_view /*records*/, std::error_code& /*error*/)
    {
        return true;
    }

    // The map failed, or is to be converted again: whatever was handed on
    // is taken back (a CSV of its own is gone, an old one kept). Safe
    // whether or not the sink was begun. False, with the error, when it
    // cannot be.
    virtual bool abort(std::error_code& error) = 0;

    // The map is converted: its rows are in place (a CSV of its own takes
    // its name). False, with the error, when that fails; what was handed
    // on is then gone.
    virtual bool commit(std::error_code& error) = 0;
};

// A map's own CSV: complete under its name `target`, or not there.
class CsvSink final : public RowSink {
public:
    CsvSink(std::string target, const ConvertOptions& options)
        : csv_(std::move(target)), options_(options)
    {
    }

    ConvertFailure begin(std::error_code& error) override;
    bool write(std::string_view rows, std::error_code& error) override;
    bool abort(std::error_code& error) override;
    bool commit(std::error_code& error) override;

private:
    PendingCsv csv_;
    const ConvertOptions& options_;
};

// The rows of the map `map` in one table of many maps, held in memory
// until they are taken, for a table that cannot take rows back or for a
// map converted beside others. The rows are made in `room`, whose memory
// (the rows of an earlier map, say) they so reuse.
class MemoryRows final : public RowSink {
public:
    explicit MemoryRows(std::string_view map, std::string room = {})
        : map_(map), rows_(std::move(room))
    {
    }

    ConvertFailure begin(std::error_code& error) override;
    std::string_view row_lead() const noexcept override { return lead_; }
    bool write(std::string_view rows, std::error_code& error) override;
    bool abort(std::error_code& error) override;
    bool commit(std::error_code& error) override;

    // The rows made, once committed; the sink is empty after.
    std::string take_rows() noexcept { return std::move(rows_); }

private:
    std::string_view map_;
    std::string lead_;
    std::string rows_;
};

// Rows that go nowhere: the sink of a run that only checks its maps.
class NoRows final : public RowSink {
public:
    ConvertFailure begin(std::error_code&) override { return ConvertFailure::none; }
    bool write(std::string_view, std::error_code&) override { return true; }
    bool abort(std::error_code&) override { return true; }
    bool commit(std::error_code&) override { return true; }
};

// A map's faces studied as its rows go on into `rows`: their records
// (check/face_record.hpp) are checked as they come, and once the map is
// converted its findings are there to take. Nothing of the faces is kept
// but what the rules need. A map whose records come in more than one
// block (a large one, read in chunks on several threads) is checked on a
// thread of its own, beside the reading, so that the checks do not hold
// up the threads that hand the blocks on.
class FaceStudy final : public RowSink {
public:
    // With `summarize`, the faces are summed up for a report too.
    FaceStudy(RowSink& rows, bool summarize) : rows_(rows), summarize_(summarize) {}
    ~FaceStudy() override;

    ConvertFailure begin(std::error_code& error) override;
    std::string_view row_lead() const noexcept override { return rows_.row_lead(); }
    bool write(std::string_view rows, std::error_code& error) override;
    bool write_records(std::string_view records, std::error_code& error) override;
    bool abort(std::error_code& error) override;
    bool commit(std::error_code& error) override;

    // The findings, once committed; none are left after.
    std::vector<Finding> take_findings() noexcept { return std::move(findings_); }
    // The summary, once committed, when asked for.
    MapSummary take_summary() noexcept { return std::move(summary_); }

private:
    // Shows the checker the whole records of `records` after those of
    // carry_, keeping the start of a record cut off for the next block.
    void check(std::string_view records);
    // The checking thread: takes the blocks handed to it until the last.
    void check_blocks();
    // Lets the checking thread end and waits for it; `keep` tells whether
    // what it has yet to check is checked or dropped.
    void stop_thread(bool keep);

    RowSink& rows_;
    bool summarize_;
    MapChecker checker_;
    MapSummarizer summarizer_;
    std::string classname_ = "worldspawn";  // of the records to come
    MapSummary summary_;
    std::string carry_;  // the start of a record the last block cut off
    std::vector<Finding> findings_;
    std::string first_;  // the first block, until a second one comes
    bool has_first_ = false;

    // With a thread: the blocks waiting for it, and the one it checks.
    std::unique_ptr<std::thread> thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string waiting_;
    bool last_ = false;           // no block is to come
    bool drop_ = false;           // what waits is not to be checked
    bool out_of_memory_ = false;  // the thread ran short of memory
    bool alone_ = false;          // no thread could be had: every block checked here
};

// The rows of the map `map` written straight into one table file of many
// maps as they are made; those of a map that fails are cut back from it.
class TablePart final : public RowSink {
public:
    TablePart(PendingCsv& table, std::string_view map) : table_(table), map_(map) {}

    ConvertFailure begin(std::error_code& error) override;
    std::string_view row_lead() const noexcept override { return lead_; }
    bool write(std::string_view rows, std::error_code& error) override;
    bool abort(std::error_code& error) override;
    bool commit(std::error_code& error) override;

private:
    PendingCsv& table_;
    std::string_view map_;
    std::string lead_;
    bool begun_ = false;
    std::uint64_t start_ = 0;  // the table's size when the map began
};

}  // namespace facetab
