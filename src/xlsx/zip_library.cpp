// libzip opened at first use.
#include "xlsx/zip_library.h"

#include "common/platform.h"

namespace quill {

// Fills a table of libzip entry points on the first call and returns that same table afterwards.
// The language runs the initialiser once even if threads race, and runs it again on the next call
// if an exception left it.
const ZipLibrary& Zip() {
    static const ZipLibrary library = [] {
        // Static so that the library stays loaded as long as the pointers bound from it are in
        // use.
        static const platform::SharedLibrary so(QUILL_LIBZIP_FILE);
        ZipLibrary z{};
        so.Bind(z.open, "zip_open");
        so.Bind(z.openFromSource, "zip_open_from_source");
        so.Bind(z.discard, "zip_discard");
        so.Bind(z.strerror, "zip_strerror");
        so.Bind(z.getNumEntries, "zip_get_num_entries");
        so.Bind(z.getName, "zip_get_name");
        so.Bind(z.statInit, "zip_stat_init");
        so.Bind(z.statIndex, "zip_stat_index");
        so.Bind(z.fopenIndex, "zip_fopen_index");
        so.Bind(z.fread, "zip_fread");
        so.Bind(z.fclose, "zip_fclose");
        so.Bind(z.fileStrerror, "zip_file_strerror");
        so.Bind(z.sourceBufferCreate, "zip_source_buffer_create");
        so.Bind(z.sourceFree, "zip_source_free");
        so.Bind(z.errorInit, "zip_error_init");
        so.Bind(z.errorInitWithCode, "zip_error_init_with_code");
        so.Bind(z.errorStrerror, "zip_error_strerror");
        so.Bind(z.errorFini, "zip_error_fini");
        return z;
    }();
    return library;
}

}  // namespace quill
