// libzip, opened when the first zip package is (platform::SharedLibrary):
// the functions the package reader calls, typed as libzip declares them. A
// run that reads no .xlsx or .ods file does not load it, nor what it pulls in.
#pragma once

#include <zip.h>

namespace quill {

struct ZipLibrary {
    decltype(&::zip_open) open;
    decltype(&::zip_open_from_source) openFromSource;
    decltype(&::zip_discard) discard;
    decltype(&::zip_strerror) strerror;
    decltype(&::zip_get_num_entries) getNumEntries;
    decltype(&::zip_get_name) getName;
    decltype(&::zip_stat_init) statInit;
    decltype(&::zip_stat_index) statIndex;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_strerror) fileStrerror;
    decltype(&::zip_source_buffer_create) sourceBufferCreate;
    decltype(&::zip_source_free) sourceFree;
    decltype(&::zip_error_init) errorInit;
    decltype(&::zip_error_init_with_code) errorInitWithCode;
    decltype(&::zip_error_strerror) errorStrerror;
    decltype(&::zip_error_fini) errorFini;
};

// The library, loaded at the first call; raises ECoreError (MissingLibrary,
// in Russian, naming the library) when it cannot be, and tries again next time.
const ZipLibrary& Zip();

}  // namespace quill
