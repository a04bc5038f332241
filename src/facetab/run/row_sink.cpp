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

ConvertFailure FaceChecks::begin(std::error_code&)
{
    checker_ = MapChecker();
    carry_.clear();
    findings_.clear();
    return ConvertFailure::none;
}

bool FaceChecks::write(std::string_view rows, std::error_code&)
{
    // Every block of rows is whole records; a record cut off between two
    // would be taken whole all the same.
    if (!carry_.empty()) {
        carry_.append(rows);
        carry_.erase(0, checker_.take(carry_));
        return true;
    }
    const std::size_t taken = checker_.take(rows);
    carry_.assign(rows.substr(taken));
    return true;
}

bool FaceChecks::abort(std::error_code&)
{
    checker_ = MapChecker();
    carry_.clear();
    findings_.clear();
    return true;
}

bool FaceChecks::commit(std::error_code&)
{
    findings_ = checker_.end();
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
