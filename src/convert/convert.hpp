// The conversion library's interface: many map files to CSV files, one
// map file to a CSV file, a map in memory to CSV text, one face line to
// one row, and the flag names.
#pragma once

#include "convert_options.hpp"
#include "csv_layouts.hpp"
#include "face_line.hpp"
#include "flag_names.hpp"
#include "map_batch.hpp"
#include "map_file.hpp"
#include "map_scanner.hpp"
