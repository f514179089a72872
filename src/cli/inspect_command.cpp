// quillbook-cli inspect: opens a workbook (.xls or .xlsx, chosen by content)
// with our readers and prints its sheets and, with --cells, every stored cell
// of one sheet, for a person diagnosing a file and for tools that compare
// readers.
//
// Default output (tab-separated, stable: other tools read it):
//   sheet <index> <name> visible|hidden        one line per sheet
//   <row> <col> <kind> <value> <display> <merged>  with --cells, one per stored cell
// kind: empty, bool, number, datetime, text. Numbers and date-times are the
// shortest decimal text that reads back to the same double; text and display
// escape backslash, tab, CR and LF as \\ \t \r \n.
#include <charconv>
#include <cstdio>
#include <iostream>  // std::cin for --password-stdin
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/password_input.h"
#include "common/code_page.h"
#include "conversion/workbook_file.h"
#include "workbook/workbook.h"

namespace quill::cli {
namespace {

const char* kInspectHelp =
    "Использование / usage: quillbook-cli inspect FILE [--cells] [--sheet N] [--password-stdin] [--format tsv|json]\n"
    "  --password-stdin: пароль книги из первой строки stdin / the workbook's password from stdin's first line.\n"
    "  Показывает листы книги и, с --cells, все хранимые ячейки листа N (по умолчанию 0).\n"
    "  Prints the sheets of a workbook and, with --cells, every stored cell of sheet N (default 0).\n"
    "  tsv lines: \"sheet<TAB>index<TAB>name<TAB>visible|hidden\", then\n"
    "             \"row<TAB>col<TAB>kind<TAB>value<TAB>display<TAB>merged\" (row and col from 0).\n";

std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Shortest decimal text that reads back to the same double, never in
// exponent form.
std::string NumberText(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return std::to_string(v);
    return std::string(buf, r.ptr);
}

struct CellLine {
    uint32_t row;
    uint16_t col;
    const char* kind;
    std::string value;
    std::string display;
    bool merged;
};

CellLine Describe(TCell& cell) {
    CellLine line{cell.Row(), cell.Col(), "empty", {}, {}, false};
    const TCellValueView v = cell.Value();
    switch (v.kind) {
    case TCellValueKind::Boolean:
        line.kind = "bool";
        line.value.assign(1, v.boolean ? '1' : '0');
        break;
    case TCellValueKind::Number:
        line.kind = "number";
        line.value = NumberText(v.number);
        break;
    case TCellValueKind::DateTime:
        line.kind = "datetime";
        line.value = NumberText(v.number);
        break;
    case TCellValueKind::WideText:
        line.kind = "text";
        line.value = std::string(v.text);
        break;
    case TCellValueKind::AnsiText:
        line.kind = "text";
        line.value = DecodeAnsi(v.text, v.codePage);
        break;
    default: break;
    }
    line.display = cell.ValueAsString();
    line.merged = cell.Merged();
    return line;
}

// The sheets, then the cells, one line each, tab-separated.
std::string TsvText(TSheets& sheets, const std::vector<CellLine>& lines) {
    std::string text;
    for (int i = 0; i < sheets.Count(); ++i) {
        const TSheet& s = sheets.GetSheet(i);
        text += "sheet\t" + std::to_string(i) + '\t' + Escape(s.Name()) + '\t' + (s.Visible() ? "visible" : "hidden") +
                '\n';
    }
    for (const CellLine& l : lines) {
        text += std::to_string(l.row) + '\t' + std::to_string(l.col) + '\t' + l.kind + '\t' + Escape(l.value) + '\t' +
                Escape(l.display) + '\t' + (l.merged ? '1' : '0') + '\n';
    }
    return text;
}

// One JSON object: the sheets and, when asked, the cells of one sheet.
std::string JsonText(TSheets& sheets, const std::vector<CellLine>* lines, int sheetIndex) {
    std::string text = "{\"sheets\":[";
    for (int i = 0; i < sheets.Count(); ++i) {
        const TSheet& s = sheets.GetSheet(i);
        if (i) text += ',';
        text += "{\"index\":" + std::to_string(i) + ",\"name\":" + JsonString(s.Name()) +
                ",\"visible\":" + (s.Visible() ? "true" : "false") + '}';
    }
    text += ']';
    if (lines) {
        text += ",\"sheet\":" + std::to_string(sheetIndex) + ",\"cells\":[";
        for (size_t i = 0; i < lines->size(); ++i) {
            const CellLine& l = (*lines)[i];
            if (i) text += ',';
            text += "{\"row\":" + std::to_string(l.row) + ",\"col\":" + std::to_string(l.col) + ",\"kind\":\"" +
                    l.kind + "\",\"value\":" + JsonString(l.value) + ",\"display\":" + JsonString(l.display) +
                    ",\"merged\":" + (l.merged ? "true" : "false") + '}';
        }
        text += ']';
    }
    text += "}\n";
    return text;
}

}  // namespace

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return RunInspect(args, out, err, std::cin);
}

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
    std::string path, password, format = "tsv";
    bool cells = false;
    int sheetIndex = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kInspectHelp;
            return kExitOk;
        } else if (a == "--cells") {
            cells = true;
        } else if (a == "--password-stdin") {
            password = ReadPasswordLine(in);
        } else if ((a == "--sheet" || a == "--format") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (a == "--sheet") {
                const auto r = std::from_chars(value.data(), value.data() + value.size(), sheetIndex);
                if (r.ec != std::errc() || r.ptr != value.data() + value.size() || sheetIndex < 0) {
                    err << "Неверный номер листа / bad sheet number: " << value << "\n" << kInspectHelp;
                    return kExitUsage;
                }
            } else {
                format = value;
            }
        } else if (!a.empty() && a[0] == '-') {
            err << "Неизвестный параметр / unknown option: " << a << "\n" << kInspectHelp;
            return kExitUsage;
        } else if (path.empty()) {
            path = a;
        } else {
            err << kInspectHelp;
            return kExitUsage;
        }
    }
    if (path.empty() || (format != "tsv" && format != "json")) {
        err << kInspectHelp;
        return kExitUsage;
    }

    // .xls or .xlsx by content; an .xlsx sheet other than the first needs
    // its cells loaded too.
    TXLSXReadOptions xlsxOptions;
    xlsxOptions.AllSheetCells = cells && sheetIndex > 0;
    TWorkbookFile file;
    try {
        file.Open(path, password, xlsxOptions);
    } catch (const std::exception& e) {
        // The reader's own message, then why in the user's language.
        err << e.what() << "\n";
        if (const std::string reason = OpenFailureReason(path, &e); !reason.empty() && reason != e.what())
            err << "Причина: " << reason << "\n";
        return kExitNotOk;
    }
    try {
        TSheets& sheets = file.Workbook().Sheets();
        if (cells && sheetIndex >= sheets.Count()) {
            err << "Нет листа с номером " << sheetIndex << ": листов в книге " << sheets.Count() << " (номера с 0)\n";
            return kExitNotOk;
        }
        std::vector<CellLine> lines;
        if (cells) {
            TCells& c = sheets.GetSheet(sheetIndex).Cells();
            lines.reserve(static_cast<size_t>(c.Count()));
            for (int i = 0; i < c.Count(); ++i) {
                TCell cell = c.GetItem(i);
                lines.push_back(Describe(cell));
            }
        }
        out << (format == "tsv" ? TsvText(sheets, lines) : JsonText(sheets, cells ? &lines : nullptr, sheetIndex));
        return kExitOk;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return kExitNotOk;
    }
}

}  // namespace quill::cli
