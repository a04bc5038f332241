/*
 * Lets a run write its table the same way to a file or to standard output: file_ is empty for
 * standard output, and the methods branch on it. The calls go open, then write or convert_into,
 * then commit.
 */
#include "cli/table_target.hpp"

#include <algorithm>

#include "cli/console/console.hpp"
#include "cli/run_options.hpp"
#include "platform/files/file_access.hpp"

namespace facetab {

TableTarget::TableTarget(std::string_view name)
{
    if (name != standard_output_name) {
        file_.emplace(std::string(name));
    }
}

ConvertResult TableTarget::convert_into(const std::string& map,
                                        const ConvertOptions& options,
                                        TextureSources* textures,
                                        const StreamShape& shape)
{
    // Needs a table file, as file_ is dereferenced unchecked; run_table asks takes_back() first.
    TablePart rows(*file_, map);
    return convert_map_into(map, rows, options, textures, shape);
}

std::string TableTarget::shown_name() const
{
    return file_ ? file_->target() : std::string("standard output");
}

bool TableTarget::open(std::error_code& error)
{
    return !file_ || file_->open(error);
}

bool TableTarget::write(std::string_view bytes, std::error_code& error)
{
    if (file_) {
        return file_->write_and_store(bytes, error);
    }
    // `error` is left as it was here, so a false return carries no cause.
    return write_standard_output(bytes);
}

bool TableTarget::commit(std::error_code& error)
{
    if (file_) {
        return file_->commit(error);
    }
    flush_standard_output();
    return !standard_output_closed();
}

bool table_is_a_map(const std::string& table, const std::vector<std::string>& maps)
{
    FileId table_id;
    if (!file_id(table, table_id)) {
        return false;  // nothing there yet, or a device: no map
    }
    // File identities are compared, not spellings, so "a.map" and "./a.map" match. A map without
    // an identity counts as different.
    return std::any_of(maps.begin(), maps.end(), [&](const std::string& map) {
        FileId map_id;
        return file_id(map, map_id) && map_id == table_id;
    });
}

}  // namespace facetab
