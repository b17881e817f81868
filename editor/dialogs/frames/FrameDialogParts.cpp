/*
 * Builds the controls the frame dialogs share. Each one is registered with a DialogKit under its
 * id and parented to the kit's owner. AddNumberField makes a row that holds a CNumEdit and a
 * CUpDown tied to it as buddy, sized for a digit count. It also installs, once per dialog, a
 * filter that stops Enter while a numeric field has focus. NumberField reads its value from the
 * up-down and keeps the ranges and enabled states of the edit and the up-down together.
 */
#include "FrameDialogParts.h"

#include "ControlDrawing.h"
#include "Kfm5ResourceIds.h"
#include "SmallControls.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace kfm::dialogs {

using kfm::ui::CNumEdit;
using kfm::ui::CUpDown;
using kfm::ui::DialogKit;

namespace {

// Enter in a numeric field applies the field's value; it does not press the dialog's default
// button. The field has handled the key and passed it on to the dialog, where this stops it.
class EnterStaysInField : public QObject {
public:
    explicit EnterStaysInField(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("EnterStaysInField"));
    }

protected:
    // Only key presses are examined. Return or Enter is stopped when the focused widget is a
    // CNumEdit; every other event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            qobject_cast<CNumEdit*>(QApplication::focusWidget())) {
            event->accept();
            return true;
        }
        return false;
    }
};

void keepEnterInFields(QWidget* dialog) {
    // The search is by object name among direct children only. A dialog with four number fields
    // therefore gets one filter, not four.
    if (dialog->findChild<EnterStaysInField*>(QStringLiteral("EnterStaysInField"),
                                              Qt::FindDirectChildrenOnly))
        return;
    dialog->installEventFilter(new EnterStaysInField(dialog));
}

} // namespace

void NumberField::Show(int value) const {
    // Auto-apply is turned off and signals are blocked while the value is written. Auto-apply is
    // then set back to what it was, so a programmatic value reports no change.
    const bool wasOn = edit->SetAutoApply(false);
    const QSignalBlocker quiet(edit);
    edit->SetValue(value);
    edit->SetAutoApply(wasOn);
}

void NumberField::SetLimits(int minimum, int maximum) const {
    edit->SetRange(minimum, maximum);
    // Both ranges must match, because Value reads the up-down's position and the edit checks input
    // against its own range.
    spin->SetRange32(minimum, maximum);
}

void NumberField::SetEnabled(bool enabled) const {
    edit->setEnabled(enabled);
    spin->setEnabled(enabled);
}

NumberField AddNumberField(DialogKit& kit, int editId, int spinId, int minimum, int maximum,
                           int characters) {
    NumberField field;
    keepEnterInFields(kit.owner());
    field.row = new QWidget(kit.owner());
    auto* layout = new QHBoxLayout(field.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    field.edit = kit.add(editId, new CNumEdit(field.row));
    field.spin = kit.add(spinId, new CUpDown(field.row));
    field.edit->SetMode(kfm::shell::NumEditLogic::Integer);
    field.edit->setMaxLength(characters);
    // The width is one '0' per character plus one spare, plus 12 pixels. With 7-pixel digits and 3
    // characters that is 7×4+12 = 40, and the maximum width is 80.
    field.edit->setMinimumWidth(
        field.edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (characters + 1) + 12);
    field.edit->setMaximumWidth(field.edit->minimumWidth() * 2);
    field.spin->SetBuddy(field.edit);
    // The up-down is three quarters as wide as the edit is tall, and exactly as tall.
    field.spin->setFixedSize(field.edit->sizeHint().height() * 3 / 4,
                             field.edit->sizeHint().height());
    field.SetLimits(minimum, maximum);
    layout->addWidget(field.edit);
    layout->addWidget(field.spin);
    // The stretch keeps the edit and its up-down together at the left of the row.
    layout->addStretch(1);
    return field;
}

QCheckBox* AddCheck(DialogKit& kit, int id) {
    // The caption is the text stored under the control's own id.
    return kit.add(id, new QCheckBox(kit.text(static_cast<UINT>(id)), kit.owner()));
}

QRadioButton* AddRadio(DialogKit& kit, int id) {
    return kit.add(id, new QRadioButton(kit.text(static_cast<UINT>(id)), kit.owner()));
}

QLabel* AddLabel(DialogKit& kit, UINT textId, QWidget* buddy) {
    auto* label = new QLabel(kit.text(textId), kit.owner());
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QWidget* ProportionsPicture(QWidget* parent) {
    auto* picture = new kfm::ui::CImageStatic(parent);
    picture->CreateImageList(kfm5res::IDB_PROPORTIONS, 14, RGB(255, 255, 255));
    picture->setFixedSize(14, 44);
    return picture;
}

QIcon ButtonFacePicture(UINT id) {
    QPixmap picture = kfm::ui::ResourcePixmap(id);
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(Qt::white));
    return QIcon(picture);
}

} // namespace kfm::dialogs
