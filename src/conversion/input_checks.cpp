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
    // The bytes are compared as unsigned: as signed char, the UTF-8 bytes of Cyrillic letters
    // would be negative and be taken for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == '/' || c == '\\') return false;
    return true;
}

}  // namespace

// Each entry is tested for blank before its form, so an empty field asks to be filled in instead
// of being called malformed. The order decides which message the user sees when several entries
// are wrong.
std::optional<InputCheckFailure> CheckConversionInputs(const ConversionEntries& e) {
    const std::string forName = "\r\nОн необходим для формирования имени файла";
    // The company's codes make up the output file's name: a folder separator
    // or a control character would move the file; a code of the wrong form
    // would name a file the tax office refuses.
    const auto nameCheck = [](const std::string& text, const char* caption, EntryField field, bool rightForm,
                              const char* formMessage) -> std::optional<InputCheckFailure> {
        // Forbidden characters are looked for before the form, so "77/1" as an office code is told
        // about the separator and not about the 4 digits.
        if (!FitsInFileName(text))
            return InputCheckFailure{std::string("Поле \"") + caption +
                                         "\" входит в имя файла и не может содержать символы \"/\", \"\\\" "
                                         "и управляющие символы!",
                                     field};
        if (!rightForm) return InputCheckFailure{formMessage, field};
        return std::nullopt;
    };
    if (IsBlank(e.sellerInn)) return InputCheckFailure{"Пожалуйста, укажите ИНН!" + forName, EntryField::SellerInn};
    if (auto f = nameCheck(e.sellerInn, "ИНН", EntryField::SellerInn, IsInnForm(e.sellerInn),
                           "ИНН должен состоять из 10 цифр (организация) или 12 цифр (индивидуальный "
                           "предприниматель)!"))
        return f;
    // An individual's 12-digit ИНН needs no КПП.
    if (IsBlank(e.sellerKpp) && CodePointLength(e.sellerInn) < 12)
        return InputCheckFailure{"Пожалуйста, укажите КПП!" + forName, EntryField::SellerKpp};
    // A КПП given beside a 12-digit ИНН is optional but still checked, because it goes into the
    // file name whenever it is filled in.
    if (!IsBlank(e.sellerKpp)) {
        if (auto f = nameCheck(e.sellerKpp, "КПП", EntryField::SellerKpp, IsKppForm(e.sellerKpp),
                               "КПП должен состоять из 9 символов: 4 цифры, 2 цифры или заглавные латинские буквы, "
                               "3 цифры!"))
            return f;
    }
    if (IsBlank(e.mriCode)) return InputCheckFailure{"Пожалуйста, укажите код МРИ!" + forName, EntryField::MriCode};
    if (auto f = nameCheck(e.mriCode, "код МРИ", EntryField::MriCode, IsTaxOfficeCode(e.mriCode),
                           "Код МРИ должен состоять из 4 цифр!"))
        return f;
    if (IsBlank(e.ifnsCode)) return InputCheckFailure{"Пожалуйста, укажите код ИФНС!" + forName, EntryField::IfnsCode};
    if (auto f = nameCheck(e.ifnsCode, "код ИФНС", EntryField::IfnsCode, IsTaxOfficeCode(e.ifnsCode),
                           "Код ИФНС должен состоять из 4 цифр!"))
        return f;
    // The paths do not pass through nameCheck, since folder separators belong in them.
    if (IsBlank(e.sourcePath))
        return InputCheckFailure{"Пожалуйста, укажите путь к файлу-источнику Excel!", EntryField::SourcePath};
    if (!platform::IsExistingFile(e.sourcePath))
        return InputCheckFailure{"Указанный файл-источник \"" + e.sourcePath + "\" не существует!",
                                 EntryField::SourcePath};
    if (IsBlank(e.targetFolder))
        return InputCheckFailure{"Пожалуйста, укажите путь к каталогу назначения!", EntryField::TargetFolder};
    // Tested with empty() and not IsBlank, so a single space is accepted as the divider.
    if (e.numDateDivider.empty())
        return InputCheckFailure{"Пожалуйста, укажите разделитель номер и даты СФ, документа!",
                                 EntryField::NumDateDivider};
    // The folder's existence is tested after the divider, so a missing divider is reported first.
    if (!platform::IsExistingDirectory(e.targetFolder))
        return InputCheckFailure{"Каталог назначения не существует!", EntryField::TargetFolder};
    return std::nullopt;
}

// Copies the entries without checking them again; CheckConversionInputs has to have returned no
// failure for the same entries.
ConversionOptions OptionsFromEntries(const ConversionEntries& e) {
    ConversionOptions o;
    o.SourcePath = e.sourcePath;
    o.TargetDir = e.targetFolder;
    o.DataType = e.dataType;
    // The layout is reduced to a flag: any value other than OneC gives false.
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
    // Only these totals are trimmed; the other texts are passed on as typed. The loop runs to the
    // size of the options' list, so the entries must hold at least as many totals.
    for (size_t i = 0; i < o.AddTotals.size(); ++i) o.AddTotals[i] = Trim(e.additionalTotals[i]);
    o.ExtraChecks = e.extraChecks;
    o.ValidateAfterSave = e.validateAfterSave;
    o.Sheet = e.sheet;
    o.Password = e.password;
    return o;
}

}  // namespace quill
