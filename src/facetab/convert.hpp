// The conversion library's interface: many map files to CSV files, one
// map file to a CSV file, the map scanner and face readers they use, and
// the flag names.
#pragma once

#include "facetab/convert_options.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/parse/face_line.hpp"
#include "facetab/csv/flag_names.hpp"
#include "facetab/run/map_batch.hpp"
#include "facetab/run/map_file.hpp"
#include "facetab/parse/map_scanner.hpp"
