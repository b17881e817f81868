/*
 * Builds one QDialogButtonBox holding both buttons and lets the box's button roles, not the
 * buttons' own clicked signals, end the dialog.
 */
#include "DialogButtons.h"

#include "Bitra5ResourceIds.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>

namespace kpx::dialogs {

void addOkCancel(kfm::ui::ResourceDialog& dialog, QBoxLayout* column) {
    auto& kit = dialog.kit();
    auto* buttons = new QDialogButtonBox;
    auto* ok = kit.add(IDOK, buttons->addButton(kit.text(bitra5res::IDS_EFFECT_OK, "OK"),
                                                QDialogButtonBox::AcceptRole));
    kit.add(IDCANCEL, buttons->addButton(kit.text(bitra5res::IDS_EFFECT_CANCEL, "Cancel"),
                                         QDialogButtonBox::RejectRole));
    ok->setDefault(true);
    // AcceptRole makes a click on OK emit accepted and RejectRole makes Cancel emit rejected;
    // these two connections turn them into the dialog's result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
}

} // namespace kpx::dialogs
