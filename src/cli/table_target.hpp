// Where one table of a run goes, the rows of many maps or the findings of
// `check`: a table file, written beside its name and taking it only when
// complete (a device or a pipe named as the table is written straight
// into), or standard output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "facetab/run/map_file.hpp"
#include "facetab/run/pending_csv.hpp"

namespace facetab {

class TableTarget {
public:
    // `name` is the table's file, or "-" for standard output.
    explicit TableTarget(std::string_view name);

    bool on_standard_output() const noexcept { return !file_; }

    // Whether a map's rows may go into the table as they are made and be
    // taken back if the map fails: a table file can, standard output and
    // a device or pipe named as the table cannot. Known once it is open.
    bool takes_back() const noexcept { return file_ && !file_->direct(); }

    // Converts the map straight into the table file, its rows written as
    // they are made; those of a map that fails are taken back.
    ConvertResult convert_into(const std::string& map, const ConvertOptions& options,
                               TextureSources* textures,
                               const StreamShape& shape = default_stream_shape());

    // How the completion messages name it.
    std::string shown_name() const;

    bool open(std::error_code& error);
    bool write(std::string_view bytes, std::error_code& error);
    bool commit(std::error_code& error);

private:
    std::optional<PendingCsv> file_;
};

// True when the table's name `table` names one of the maps, under
// whatever spelling or link: writing it would destroy that map.
bool table_is_a_map(const std::string& table, const std::vector<std::string>& maps);

}  // namespace facetab
