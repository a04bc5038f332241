// What a conversion is asked to do: the CSV layout and the reading rules,
// chosen by the option words. One value of it travels from the command
// line to the scanner and the row writer. What a run adds for one map
// (its rows' lead in a table, its texture sources) travels beside it, in a
// MapContext.
#pragma once

#include <string_view>

namespace facetab {

class TextureSources;

struct ConvertOptions {
    bool full = false;  // texture shift, rotation, stretch and face value too
    bool hex = false;   // flags as hex numbers instead of names
    // Every face of every brush: also brushes without a marker comment,
    // faces without the three trailing integers and faces in the Valve
    // 220 form.
    bool all = false;
    // A line column first: the number of the face's line in its map.
    bool line = false;
    bool entity =
        false;  // an entity column: the 0-based number of the face's entity in its map
    // Each face also gives a record (check/face_record.hpp), for the
    // checks and the report, and so does each entity as it ends.
    bool records = false;
    // The faces give their records alone, and no CSV row: a run that only
    // checks. It asks for records too.
    bool check = false;
    // The faces' records are summed up for a report (report/map_summary.hpp)
    // too. It asks for records.
    bool report = false;
};

// What a run adds to the option words for one map.
struct MapContext {
    // What every row starts with before its classname: in one table of
    // many maps, the map's name as a CSV field and a comma; empty for a
    // CSV of one map. The text belongs to the caller.
    std::string_view row_lead = {};
    // Where a face that leaves out its content, surface and value takes
    // them from, with `all`: the game directories of the map's textures.
    // Null, or sources without a directory, when the run has none. Shared
    // by the run's threads; it belongs to the caller.
    TextureSources* textures = nullptr;
};

}  // namespace facetab
