// libzip opened at first use.
#include "xlsx/zip_library.h"

#include <type_traits>

#include "common/platform.h"

namespace quill {

const ZipLibrary& Zip() {
    static const ZipLibrary library = [] {
        static const platform::SharedLibrary so(QUILL_LIBZIP_FILE);
        ZipLibrary z{};
        const auto bind = [](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(so.Function(name));
        };
        bind(z.open, "zip_open");
        bind(z.openFromSource, "zip_open_from_source");
        bind(z.discard, "zip_discard");
        bind(z.strerror, "zip_strerror");
        bind(z.getNumEntries, "zip_get_num_entries");
        bind(z.getName, "zip_get_name");
        bind(z.statInit, "zip_stat_init");
        bind(z.statIndex, "zip_stat_index");
        bind(z.fopenIndex, "zip_fopen_index");
        bind(z.fread, "zip_fread");
        bind(z.fclose, "zip_fclose");
        bind(z.fileStrerror, "zip_file_strerror");
        bind(z.sourceBufferCreate, "zip_source_buffer_create");
        bind(z.sourceFree, "zip_source_free");
        bind(z.errorInit, "zip_error_init");
        bind(z.errorInitWithCode, "zip_error_init_with_code");
        bind(z.errorStrerror, "zip_error_strerror");
        bind(z.errorFini, "zip_error_fini");
        return z;
    }();
    return library;
}

}  // namespace quill
