// The program's version text, fixed at build time ("3.1.0.0"); the window
// caption and the ВерсПрог attribute of every document use this one constant.
#pragma once

namespace quill {

inline constexpr const char* kProgramVersion = QUILLBOOK_VERSION_TEXT;

// The version text as the program reads it from itself.
inline const char* ProgramVersionText() { return kProgramVersion; }

}  // namespace quill
