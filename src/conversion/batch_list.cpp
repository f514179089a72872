// Reading the list of a batch conversion into the entries of each book.
#include "conversion/batch_list.h"

#include <filesystem>
#include <fstream>

#include "common/text.h"

namespace quill {

namespace {

// A list line longer than this is no list.
constexpr size_t kMaxLineBytes = 64 * 1024;

// Turns a semicolon-separated list file into one entry per book. ReadBatchList takes the first
// line that is not blank as the header and maps its columns to fixed indexes; each later line is
// split by SplitBatchLine and its fields are stored through that map, so columns may stand in any
// order. The first bad line ends the reading with an EBatchListError that names its number, and no
// partial list is returned.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// A quote opens a quoted part only while the field is still empty; later it is an ordinary
// character. Inside quotes a semicolon is text and a doubled quote stands for one, so
// a;"b;c";"d""e" gives a, b;c and d"e. The result has at least one field, and a trailing semicolon
// adds an empty one. A quote left open runs to the end of the line.
std::vector<std::string> SplitBatchLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<TBatchBook> ReadBatchList(const std::string& path, const std::string& outDir) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EBatchListError("Невозможно открыть список \"" + path + "\".");
    const std::filesystem::path base = std::filesystem::path(path).parent_path();
    // The order matters: the switch below uses these indexes as its cases, and the first five are
    // the required columns.
    static const char* const kColumns[] = {"file", "inn",    "kpp",     "mri",  "ifns",
                                           "type", "layout", "divider", "corr", "force"};
    std::vector<int> columnOf;  // list field -> index into kColumns, -1 unknown
    std::vector<TBatchBook> books;
    std::string line;
    size_t number = 0;
    const auto fail = [&](const std::string& what) {
        throw EBatchListError("Список \"" + path + "\", строка " + std::to_string(number) + ": " + what + ".");
    };
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so messages and Line give the position in the
        // file.
        ++number;
        if (line.size() > kMaxLineBytes) fail("строка длиннее " + std::to_string(kMaxLineBytes) + " байт");
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        // The file is opened in binary mode, so the CR of a CR LF ending is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        const std::vector<std::string> fields = SplitBatchLine(line);
        if (columnOf.empty()) {
            bool seen[std::size(kColumns)] = {};
            for (const std::string& f : fields) {
                int index = -1;
                for (size_t k = 0; k < std::size(kColumns); ++k)
                    if (Lower(Trim(f)) == kColumns[k]) index = static_cast<int>(k);
                if (index < 0) fail("неизвестный столбец \"" + f + "\"");
                if (seen[index]) fail("столбец \"" + f + "\" повторяется");
                seen[index] = true;
                columnOf.push_back(index);
            }
            for (size_t k = 0; k < 5; ++k)
                if (!seen[k]) fail(std::string("нет столбца \"") + kColumns[k] + "\"");
            continue;
        }
        // Fewer fields than columns are accepted; the entries left out keep their defaults.
        if (fields.size() > columnOf.size()) fail("полей больше, чем столбцов");
        TBatchBook book;
        book.Line = number;
        ConversionEntries& e = book.Entries;
        e.targetFolder = outDir;
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string value = Trim(fields[i]);
            switch (columnOf[i]) {
            case 0: {
                const std::filesystem::path file(value);
                // A relative name is taken from the list's own folder: q1.xls in /data/list.csv
                // becomes /data/q1.xls. An empty value stays empty, since joining it to the folder
                // would hide it from the check after the loop.
                e.sourcePath = value.empty() || file.is_absolute() ? value : (base / file).string();
                break;
            }
            case 1: e.sellerInn = value; break;
            case 2: e.sellerKpp = value; break;
            case 3: e.mriCode = value; break;
            case 4: e.ifnsCode = value; break;
            case 5:
                if (value != "book" && value != "additional" && !value.empty()) fail("type: book или additional");
                e.dataType = value == "additional" ? 1 : 0;
                break;
            case 6:
                if (value != "1c" && value != "general" && !value.empty()) fail("layout: 1c или general");
                // An empty value selects OneC, as 1c does.
                e.layout = value != "general" ? Layout::OneC : Layout::General;
                break;
            case 7:
                if (!fields[i].empty()) e.numDateDivider = fields[i];  // the divider keeps its spaces
                break;
            case 8:
                if (!value.empty()) e.corrNumber = value;
                break;
            case 9: {
                const std::string v = Lower(value);
                if (!v.empty() && v != "0" && v != "1" && v != "yes" && v != "no" && v != "true" && v != "false")
                    fail("force: 1 или 0");
                e.force = v == "1" || v == "yes" || v == "true";
                break;
            }
            }
        }
        if (e.sourcePath.empty()) fail("не указан файл книги");
        books.push_back(std::move(book));
    }
    // Reached with no header when the file holds nothing but blank lines; a header without books
    // gives an empty vector instead.
    if (columnOf.empty()) throw EBatchListError("Список \"" + path + "\" пуст: нет строки заголовка.");
    return books;
}

}  // namespace quill
