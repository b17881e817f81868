#pragma once
// The OK and Cancel buttons of the library's dialogs, with the library's texts.

#include "framework/ResourceDialog.h"

class QBoxLayout;

namespace kpx::dialogs {

// Adds OK (the default button) and Cancel under the dialog's controls, registered as IDOK and
// IDCANCEL, ending the dialog with accept and reject.
void addOkCancel(kfm::ui::ResourceDialog& dialog, QBoxLayout* column);

} // namespace kpx::dialogs
