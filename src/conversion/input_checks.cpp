// The input checks of the conversion command and the options from the entries.
#include "conversion/input_checks.h"

#include <filesystem>

#include "common/text.h"

namespace quill {

namespace {

bool FileExistsAt(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DirectoryExistsAt(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// The company's codes become part of the output file's name: a folder
// separator or a control character there would change where the file goes.
bool FitsInFileName(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == '/' || c == '\\') return false;
    return true;
}

}  // namespace

std::optional<InputCheckFailure> CheckConversionInputs(const ConversionEntries& e) {
    const std::string forName = "\r\nОн необходим для формирования имени файла";
    if (IsBlank(e.eINN)) return InputCheckFailure{"Пожалуйста, укажите ИНН!" + forName, "sheetMain", "eINN"};
    // An individual's 12-character ИНН needs no КПП; the length is of the text as typed.
    if (IsBlank(e.eKPP) && CodePointLength(e.eINN) < 12)
        return InputCheckFailure{"Пожалуйста, укажите КПП!" + forName, "sheetMain", "eKPP"};
    if (IsBlank(e.eMRI)) return InputCheckFailure{"Пожалуйста, укажите код МРИ!" + forName, "sheetMain", "eMRI"};
    if (IsBlank(e.eIFNS))
        return InputCheckFailure{"Пожалуйста, укажите код ИФНС!" + forName, "sheetMain", "eIFNS"};
    if (IsBlank(e.eExcel))
        return InputCheckFailure{"Пожалуйста, укажите путь к файлу-источнику Excel!", "sheetMain", "btn1"};
    if (!FileExistsAt(e.eExcel))
        return InputCheckFailure{"Указанный файл-источник \"" + e.eExcel + "\" не существует!", "sheetMain", "btn1"};
    if (IsBlank(e.edtXML2))
        return InputCheckFailure{"Пожалуйста, укажите путь к каталогу назначения!", "sheetMain", "edtXML2"};
    if (e.eNumDateSFDivider.empty())
        return InputCheckFailure{"Пожалуйста, укажите разделитель номер и даты СФ, документа!", "sheetSettings",
                                 "eNumDateSFDivider"};
    if (!DirectoryExistsAt(e.edtXML2))
        return InputCheckFailure{"Каталог назначения не существует!", "sheetMain", "edtXML2"};
    const struct {
        const std::string& text;
        const char* caption;
        const char* control;
    } nameParts[] = {{e.eINN, "ИНН", "eINN"}, {e.eKPP, "КПП", "eKPP"}, {e.eMRI, "код МРИ", "eMRI"},
                     {e.eIFNS, "код ИФНС", "eIFNS"}};
    for (const auto& part : nameParts)
        if (!FitsInFileName(part.text))
            return InputCheckFailure{std::string("Поле \"") + part.caption +
                                         "\" входит в имя файла и не может содержать символы \"/\", \"\\\" "
                                         "и управляющие символы!",
                                     "sheetMain", part.control};
    return std::nullopt;
}

ConversionOptions OptionsFromEntries(const ConversionEntries& e) {
    ConversionOptions o;
    o.SourcePath = e.eExcel;
    o.TargetDir = e.edtXML2;
    o.DataType = e.cbDataType;
    o.Layout1C = e.rb1C;
    o.NumDateDivider = e.eNumDateSFDivider;
    o.Inn = e.eINN;
    o.Kpp = e.eKPP;
    o.MriCode = e.eMRI;
    o.IfnsCode = e.eIFNS;
    o.CorrNumText = e.eCorrNo;
    o.LastActual = e.cbLastActual;
    o.FormWithErrors = e.IsShiftDown;
    o.UseBook = e.cbAdd;
    for (size_t i = 0; i < o.AddTotals.size(); ++i) o.AddTotals[i] = Trim(e.eTotals[i]);
    o.ExtraChecks = e.extraChecks;
    o.ValidateAfterSave = e.validateAfterSave;
    return o;
}

}  // namespace quill
