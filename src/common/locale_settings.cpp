// Regional settings: the Russian and US English presets and the current settings.
#include "common/locale_settings.h"

namespace quill {

// Builds two fixed sets of regional settings, Russian and US English, each filled field by field
// into a new object that is returned by value, so a caller may change its copy freely. Nothing is
// read from the system's locale. The shared default is made from the Russian set and handed out by
// const reference.
LocaleFormatSettings LocaleFormatSettings::Russian() {
    LocaleFormatSettings s;
    s.DecimalSeparator = ",";
    // A no-break space, so a grouped number such as 1 234 567 is not split at a line's end.
    s.ThousandSeparator = "\u00A0";
    s.DateSeparator = ".";
    s.TimeSeparator = ":";
    s.ShortDateFormat = "dd.MM.yyyy";
    s.LongDateFormat = "d MMMM yyyy 'г.'";
    s.ShortTimeFormat = "h:mm";
    s.LongTimeFormat = "h:mm:ss";
    s.TimeAMString = "";
    s.TimePMString = "";
    s.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    s.LongMonthNames = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                        "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    // Sunday stays first although the Russian week starts on Monday: both presets share one index
    // order, and Monday in front would shift every name by a day.
    s.ShortDayNames = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    s.LongDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
    s.CurrencyString = "₽";
    s.CurrencyFormat = 3;  // 1 ₽
    s.NegCurrFormat = 8;   // -1 ₽
    s.CurrencyDecimals = 2;
    return s;
}

LocaleFormatSettings LocaleFormatSettings::EnglishUS() {
    LocaleFormatSettings s;
    s.DecimalSeparator = ".";
    s.ThousandSeparator = ",";
    s.DateSeparator = "/";
    s.TimeSeparator = ":";
    s.ShortDateFormat = "M/d/yyyy";
    s.LongDateFormat = "dddd, MMMM d, yyyy";
    s.ShortTimeFormat = "h:mm AMPM";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.CurrencyString = "$";
    s.CurrencyFormat = 0;
    // In the Windows numbering 0 puts a negative amount in parentheses, ($1), with no minus sign.
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    return s;
}

const LocaleFormatSettings& DefaultFormatSettings() {
    // Built on the first call, once even when threads race for it, and valid until the program
    // ends.
    static const LocaleFormatSettings settings = LocaleFormatSettings::Russian();
    return settings;
}

}  // namespace quill
