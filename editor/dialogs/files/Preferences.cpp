/*
 * Holds the preferences sheet, a tab dialog over the four pages that also serves as their
 * PreferencesHost, together with the helpers that resolve program entries. The constructor fills
 * the pages from the caller's record and opens either the requested page or the stored one. On OK,
 * the three record pages write into a copy that replaces the caller's record only when all of them
 * accept. The plug-ins page then saves and unloads. The page in use is written back to the
 * registry when the sheet is destroyed.
 */
#include "Preferences.h"

#include "Kfm5ResourceIds.h"
#include "PreferencePages.h"
#include "ResourceAccess.h"
#include "registry/RegistryHelpers.h"
#include "shell/Process.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kfm::dialogs {

namespace {

// The registry section where the sheet keeps the index of its active page.
constexpr char kSection[] = "Dlgs\\Preferences";
constexpr int kPageCount = 4;

} // namespace

QString ProgramOfEntry(const QString& entry) {
    // The entry is resolved through its local 8-bit form, and the result is converted back the
    // same way.
    return QString::fromLocal8Bit(kfm::shell::resolveProgram(entry.toLocal8Bit().toStdString()));
}

bool IsProgramFile(const QString& entry) {
    return !ProgramOfEntry(entry).isEmpty();
}

CPreferences::CPreferences(QWidget* parent, int page, PreferencesRecord* record,
                           PreferencesHooks hooks)
    : QDialog(parent), record_(record), hooks_(std::move(hooks)) {
    setWindowTitle(kfm::ui::ResourceString(kfm5res::IDS_PREFERENCES_TITLE));
    tabs_ = new QTabWidget(this);
    general_ = new CPagePrefGeneral(this, *this);
    preview_ = new CPagePrefPreview(this, *this);
    edit_ = new CPagePrefEdit(this, *this);
    plugins_ = new CPagePrefPlugins(this, *this);
    // Tab titles come from each page's template string id, added in the same order as kPlugins and
    // the other page indices expect.
    for (kfm::ui::ResourcePage* each :
         std::initializer_list<kfm::ui::ResourcePage*>{general_, preview_, edit_, plugins_})
        tabs_->addTab(each, kfm::ui::ResourceString(each->kit().templateId()));
    // OK and Cancel; the sheet has no Apply.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferences::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreferences::reject);
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(tabs_);
    rows->addWidget(buttons);

    if (record_) {
        general_->ShowRecord(*record_);
        preview_->ShowRecord(*record_);
        edit_->ShowRecord(*record_);
    }
    // The stored page is used only when the record asks to restore the last page; otherwise the
    // caller's page applies. Either value is clamped, so a stored 7 opens page 3.
    const int stored = ReadRegInt(kSection, "ActivePageIndex", 0, 0, 0);
    const int wanted = record_ && record_->restorePage ? stored : page;
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kPlugins)
            plugins_->Activate();
    });
    tabs_->setCurrentIndex(std::clamp(wanted, 0, kPageCount - 1));
    // If the chosen index is already current, no currentChanged is emitted, so this check
    // activates the plug-ins page directly; Activate's flag makes any second call return at once.
    if (tabs_->currentIndex() == kPlugins)
        plugins_->Activate();
}

CPreferences::~CPreferences() {
    // Saved on every close, OK or Cancel, for the next sheet with restorePage set.
    WriteRegInt(kSection, "ActivePageIndex", tabs_->currentIndex());
}

void CPreferences::SetRecord(PreferencesRecord* record) {
    record_ = record;
    // Only the preview page is shown again, since reset() writes only preview fields and the undo
    // count, and it sets the general page's controls itself.
    if (record_)
        preview_->ShowRecord(*record_);
    plugins_->Refresh();
}

void CPreferences::accept() {
    if (record_) {
        // Pages write into a copy, so a refusal on any page leaves the caller's record untouched.
        PreferencesRecord chosen = *record_;
        // A page that refuses its values stays open in front.
        const auto refuse = [this](QWidget* page) {
            tabs_->setCurrentWidget(page);
            return;
        };
        // Pages are checked in tab order, and the first one to refuse is shown; the dialog stays
        // open.
        if (!general_->OnOK(chosen))
            return refuse(general_);
        if (!preview_->OnOK(chosen))
            return refuse(preview_);
        if (!edit_->OnOK(chosen))
            return refuse(edit_);
        *record_ = chosen;
    }
    // Plug-in changes are saved even when there is no record.
    plugins_->OnOK();
    QDialog::accept();
}

void CPreferences::reject() {
    plugins_->OnCancel();
    QDialog::reject();
}

} // namespace kfm::dialogs
