// The input checks of the conversion command and the options from the entries.
#include "conversion/input_checks.h"

#include <filesystem>

#include "common/text.h"
#include "conversion/tax_ids.h"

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
    // The company's codes make up the output file's name: a folder separator
    // or a control character would move the file; a code of the wrong form
    // would name a file the tax office refuses.
    const auto nameCheck = [](const std::string& text, const char* caption, const char* control,
                              bool rightForm, const char* formMessage) -> std::optional<InputCheckFailure> {
        if (!FitsInFileName(text))
            return InputCheckFailure{std::string("Поле \"") + caption +
                                         "\" входит в имя файла и не может содержать символы \"/\", \"\\\" "
                                         "и управляющие символы!",
                                     "sheetMain", control};
        if (!rightForm) return InputCheckFailure{formMessage, "sheetMain", control};
        return std::nullopt;
    };
    if (IsBlank(e.eINN)) return InputCheckFailure{"Пожалуйста, укажите ИНН!" + forName, "sheetMain", "eINN"};
    if (auto f = nameCheck(e.eINN, "ИНН", "eINN", IsInnForm(e.eINN),
                           "ИНН должен состоять из 10 цифр (организация) или 12 цифр (индивидуальный "
                           "предприниматель)!"))
        return f;
    // An individual's 12-digit ИНН needs no КПП.
    if (IsBlank(e.eKPP) && CodePointLength(e.eINN) < 12)
        return InputCheckFailure{"Пожалуйста, укажите КПП!" + forName, "sheetMain", "eKPP"};
    if (!IsBlank(e.eKPP)) {
        if (auto f = nameCheck(e.eKPP, "КПП", "eKPP", IsKppForm(e.eKPP),
                               "КПП должен состоять из 9 символов: 4 цифры, 2 цифры или заглавные латинские буквы, "
                               "3 цифры!"))
            return f;
    }
    if (IsBlank(e.eMRI)) return InputCheckFailure{"Пожалуйста, укажите код МРИ!" + forName, "sheetMain", "eMRI"};
    if (auto f = nameCheck(e.eMRI, "код МРИ", "eMRI", IsTaxOfficeCode(e.eMRI), "Код МРИ должен состоять из 4 цифр!"))
        return f;
    if (IsBlank(e.eIFNS))
        return InputCheckFailure{"Пожалуйста, укажите код ИФНС!" + forName, "sheetMain", "eIFNS"};
    if (auto f =
            nameCheck(e.eIFNS, "код ИФНС", "eIFNS", IsTaxOfficeCode(e.eIFNS), "Код ИФНС должен состоять из 4 цифр!"))
        return f;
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
