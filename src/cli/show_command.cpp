// quillbook-cli show: a declaration file (section 9 or 9.1) read back as the
// printed form's table, written as .xlsx or .csv, or printed as .csv text.
// The reading and the writers are the core's; the window shows the same table.
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "declaration/declaration_table.h"
#include "declaration/table_writers.h"

namespace quill::cli {
namespace {

const char* kShowHelp =
    R"(Использование: quillbook-cli show ФАЙЛ.xml [--out КНИГА.xlsx|КНИГА.csv]

Читает XML-файл книги продаж (раздел 9) или дополнительного листа (раздел 9.1),
формат 5.04 или 5.08, и записывает его как таблицу печатной формы: реквизиты
файла (ИдФайл, НомКорр, ПризнСвед9/91) над шапкой, графы 1 ... 23, по строке
на каждую запись книги и строку "Всего" с итогами. Без --out таблица выводится
в stdout в формате CSV (";" между полями). Полученная книга .xlsx снова
преобразуется в тот же XML-файл (макет 1С, разделитель ";").

Код завершения: 0 - таблица записана; 2 - неверные параметры; 3 - файл не
прочитан или таблица не записана (текст в stderr).

Usage: quillbook-cli show FILE.xml [--out BOOK.xlsx|BOOK.csv]

Reads a sales book XML file (section 9) or its additional sheet (section 9.1),
format 5.04 or 5.08, and writes it as the printed form's table: the file's
attributes above the header, the columns 1 ... 23, one row per line of the
book and a "Всего" row with the totals. Without --out the table goes to
stdout as CSV (";" between fields). The .xlsx book converts back to the same
XML file (1С layout, divider ";").

Exit status: 0 written; 2 bad arguments; 3 the file could not be read or the
table not written (the message on stderr).
)";

}  // namespace

// Parses all arguments before touching any file, then lets ReadDeclarationTable push the table
// into a writer chosen by whether --out was given. Exceptions from making the writer, reading or
// finishing all end in the one handler below.
int RunShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> source, table;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kShowHelp;
            return kExitOk;
        }
        // A trailing --out with no value fails this test and drops to the leading-dash branch,
        // which rejects it. When --out is repeated, the last one wins.
        if (a == "--out" && i + 1 < args.size()) {
            table = args[++i];
        } else if (a.rfind("--out=", 0) == 0) {
            // 6 is the length of "--out=", so "--out=a.csv" gives "a.csv". A bare "--out=" still
            // sets table, to an empty path, and so does not select stdout.
            table = a.substr(6);
        } else if (a.empty() || a[0] == '-' || source) {
            // Reached by an empty argument, an unknown option or a second source file.
            err << "quillbook-cli show: неверный аргумент / bad argument: " << a << "\n" << kShowHelp;
            return kExitUsage;
        } else {
            source = a;
        }
    }
    if (!source) {
        err << kShowHelp;
        return kExitUsage;
    }
    try {
        if (!table) {
            const auto writer = MakeCsvStreamWriter(out);
            ReadDeclarationTable(*source, *writer);
            // Pushes buffered rows out before success is returned.
            out.flush();
            return kExitOk;
        }
        const auto writer = MakeTableWriter(*table);
        const TDeclarationSummary summary = ReadDeclarationTable(*source, *writer);
        // Runs only once the whole declaration has been read: if reading throws, Finish is skipped
        // and no success message appears.
        writer->Finish();
        // The summary goes to err, so out stays empty when the table is saved to a file. Section
        // holds 91 for 9.1; any other value is shown as 9.
        err << "Раздел " << (summary.Section == 91 ? "9.1" : "9") << ", строк: " << summary.Lines
            << "; таблица сохранена в \"" << *table << "\".\n";
        return kExitOk;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace quill::cli
