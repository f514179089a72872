// The input checks of the conversion command and the options from the entries.
#include "conversion/input_checks.h"

#include "common/platform.h"
#include "common/text.h"
#include "conversion/tax_ids.h"

namespace quill {

namespace {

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
    if (IsBlank(e.sellerInn)) return InputCheckFailure{"Пожалуйста, укажите ИНН!" + forName, EntryField::SellerInn};
    // An individual's 12-character ИНН needs no КПП; the length is of the text as typed.
    if (IsBlank(e.sellerKpp) && CodePointLength(e.sellerInn) < 12)
        return InputCheckFailure{"Пожалуйста, укажите КПП!" + forName, EntryField::SellerKpp};
    if (IsBlank(e.mriCode)) return InputCheckFailure{"Пожалуйста, укажите код МРИ!" + forName, EntryField::MriCode};
    if (IsBlank(e.ifnsCode))
        return InputCheckFailure{"Пожалуйста, укажите код ИФНС!" + forName, EntryField::IfnsCode};
    if (IsBlank(e.sourcePath))
        return InputCheckFailure{"Пожалуйста, укажите путь к файлу-источнику Excel!", EntryField::SourcePath};
    if (!platform::IsExistingFile(e.sourcePath))
        return InputCheckFailure{"Указанный файл-источник \"" + e.sourcePath + "\" не существует!",
                                 EntryField::SourcePath};
    if (IsBlank(e.targetFolder))
        return InputCheckFailure{"Пожалуйста, укажите путь к каталогу назначения!", EntryField::TargetFolder};
    if (e.numDateDivider.empty())
        return InputCheckFailure{"Пожалуйста, укажите разделитель номер и даты СФ, документа!",
                                 EntryField::NumDateDivider};
    if (!platform::IsExistingDirectory(e.targetFolder))
        return InputCheckFailure{"Каталог назначения не существует!", EntryField::TargetFolder};
    const struct {
        const std::string& text;
        const char* caption;
        EntryField field;
    } nameParts[] = {{e.sellerInn, "ИНН", EntryField::SellerInn},
                     {e.sellerKpp, "КПП", EntryField::SellerKpp},
                     {e.mriCode, "код МРИ", EntryField::MriCode},
                     {e.ifnsCode, "код ИФНС", EntryField::IfnsCode}};
    for (const auto& part : nameParts)
        if (!FitsInFileName(part.text))
            return InputCheckFailure{std::string("Поле \"") + part.caption +
                                         "\" входит в имя файла и не может содержать символы \"/\", \"\\\" "
                                         "и управляющие символы!",
                                     part.field};
    return std::nullopt;
}

ConversionOptions OptionsFromEntries(const ConversionEntries& e) {
    ConversionOptions o;
    o.SourcePath = e.sourcePath;
    o.TargetDir = e.targetFolder;
    o.DataType = e.dataType;
    o.Layout1C = e.layout == Layout::OneC;
    o.NumDateDivider = e.numDateDivider;
    o.Inn = e.sellerInn;
    o.Kpp = e.sellerKpp;
    o.MriCode = e.mriCode;
    o.IfnsCode = e.ifnsCode;
    o.CorrNumText = e.corrNumber;
    o.LastActual = e.lastActual;
    o.FormWithErrors = e.force;
    o.UseBook = e.useAdditionalTotals;
    for (size_t i = 0; i < o.AddTotals.size(); ++i) o.AddTotals[i] = Trim(e.additionalTotals[i]);
    o.ExtraChecks = e.extraChecks;
    o.ValidateAfterSave = e.validateAfterSave;
    return o;
}

}  // namespace quill
