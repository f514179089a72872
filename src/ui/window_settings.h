// The entries the window keeps from one start to the next, in an INI file
// through QSettings: restored when the window is shown, stored when it
// closes. A missing, unreadable or garbled file leaves the start state; a
// value that does not fit its control is skipped.
#pragma once

#include <QString>

namespace quill::ui {

class TfMain;

// The file used when none is given: quillbook.ini in the user's
// configuration folder.
QString DefaultSettingsFile();
void RestoreSettings(TfMain& window, const QString& file);
void StoreSettings(const TfMain& window, const QString& file);

}  // namespace quill::ui
