// Russian forms of libxml2's most common schema validity messages (a missing
// or forbidden attribute, a value outside its pattern or list, a wrong
// length, an element out of place or missing); every other message keeps
// libxml2's text.
#pragma once

#include <string>
#include <string_view>

namespace quill {

std::string RussianSchemaMessage(std::string_view message);

}  // namespace quill
