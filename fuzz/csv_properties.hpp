// Properties every CSV the converter writes must have, checked by the
// fuzz harnesses and the tests: RFC 4180 records, one field per header
// column, numbers and flag columns in the forms the layouts promise; and
// the text a map holding NUL bytes must convert as.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "facetab/convert_options.hpp"

namespace facetab::fuzz {

using Record = std::vector<std::string>;

// Splits `csv` into RFC 4180 records, each ended by `newline`. Quoted
// fields are unquoted. Fails on an unquoted CR, LF or double quote, on
// text after a closing quote, and on a last record without its newline.
bool parse_csv(std::string_view csv, std::string_view newline,
               std::vector<Record>& records, std::string& why);

// Checks that `csv` is the header of the chosen layout (with the line and
// entity columns the options ask for) followed by rows whose fields fit
// their columns. Returns the parsed records.
std::vector<Record> check_csv(std::string_view csv, const ConvertOptions& options);

// Checks that the four layouts of the same input agree: the same rows,
// the same classname, brush and texture, the same numbers in both full
// layouts, and flag names that are the names of the hex flag words.
// `layouts` is in the order of every_layout.
void check_layouts_agree(const std::vector<Record> (&layouts)[4]);

// Reports a broken property with the offending text and aborts, so that
// libFuzzer saves the input.
[[noreturn]] void fail(std::string_view what, std::string_view detail);

// `map` as its lines are read: each line's text up to its first NUL byte.
// Every line that has a line end gets CR LF, which a reader takes off as
// it takes off LF, so that a carriage return that ends a text stays in it.
// A map holding NUL bytes converts as this text does.
std::string text_before_nuls(std::string_view map);

}  // namespace facetab::fuzz
