// A linear pre-check of a document's raw bytes before libxml2 parses it.
// libxml2 compares every attribute of a start tag with every earlier one, so a
// tag with a huge number of attributes costs quadratic time: a 2 MB file can
// keep the parser busy for a minute. The pre-check counts the attributes of
// every start tag and refuses the document when one has too many. It reads
// the bytes in the code units of the encoding libxml2 will detect, and
// refuses encodings in which markup cannot be found that way (EBCDIC, UTF-7,
// ISO-2022 and other stateful or unknown encodings).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// Empty when the document may be parsed; otherwise the reason, with the line
// of the offending start tag where there is one.
std::string CheckMarkupLimits(std::string_view text, std::size_t maxAttributes);

}  // namespace quill
