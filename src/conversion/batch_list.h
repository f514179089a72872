// The list of a batch conversion: a UTF-8 text with ";" between fields and a
// header line naming the columns, `file;inn;kpp;mri;ifns` and optionally
// `type;layout;divider;corr;force`, in any order. Each line is one book with
// the entries `convert` would take; a relative file name counts from the
// list's folder.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core_error.h"
#include "conversion/input_checks.h"

namespace quill {

class EBatchListError : public ECoreError {
public:
    using ECoreError::ECoreError;
};

struct TBatchBook {
    size_t Line = 0;  // the line of the list, from 1
    ConversionEntries Entries;
};

// The books of the list at path, their output folder set to outDir. Raises
// EBatchListError naming the line of a malformed field or an unknown value.
std::vector<TBatchBook> ReadBatchList(const std::string& path, const std::string& outDir);

// The fields of one line: ";" between them, a field in double quotes may hold
// ";" and doubled quotes.
std::vector<std::string> SplitBatchLine(const std::string& line);

}  // namespace quill
