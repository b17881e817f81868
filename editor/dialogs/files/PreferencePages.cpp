/*
 * Builds the four preference pages that the sheet in Preferences.cpp holds: general, browser
 * preview, external editor and plug-in folders. Each page creates its controls through its
 * DialogKit, with captions looked up from each control id. The general, preview and edit pages
 * copy record values into controls in ShowRecord and copy them back in OnOK. OnOK returns false,
 * after a warning, when an entry does not resolve to a program. The plug-ins page instead acts at
 * once through the PluginFolders hook, loads on first Activate, and saves or unloads only when the
 * sheet closes.
 */
#include "PreferencePages.h"

#include "Kfm5ResourceIds.h"
#include "NumEdit.h"
#include "ResourceAccess.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kfm::dialogs {

using kfm::ui::CNumEdit;
using kfm::ui::CUpDown;
using kfm::ui::DialogKit;

namespace {

// A control's caption string sits at the file-dialog text base offset by the control's own id, so
// every caption follows from its id alone.
UINT captionId(int control) {
    return kfm5res::kFileDlgTextBase + static_cast<UINT>(control);
}

QCheckBox* addCheck(DialogKit& kit, QWidget* page, int id) {
    return kit.add(id, new QCheckBox(kit.text(captionId(id)), page));
}

// A QPushButton inside a QDialog is auto-default, so Enter would press whichever page button had
// focus; turning that off leaves Enter to the sheet's OK button.
QPushButton* addButton(DialogKit& kit, QWidget* page, int id) {
    auto* button = kit.add(id, new QPushButton(kit.text(captionId(id)), page));
    button->setAutoDefault(false);
    return button;
}

QString badProgramText(const DialogKit& kit, const QString& path) {
    // Every "%s" in the resource string becomes the rejected entry, so the warning names exactly
    // what the user typed.
    return kit.text(kfm5res::IDS_NOT_A_PROGRAM).replace("%s", path);
}

// A path field with its label and browse button in a row of the grid.
QLineEdit* pathRow(DialogKit& kit, QWidget* page, QGridLayout* grid, int row, int id,
                   int browseId) {
    // Columns 0 to 2 hold the caption, the field and its browse button; callers may put an icon in
    // column 3 or later. The buddy makes the caption's mnemonic focus the field.
    auto* caption = new QLabel(kit.text(captionId(id)), page);
    auto* edit = kit.add(id, new QLineEdit(page));
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(addButton(kit, page, browseId), row, 2);
    return edit;
}

void showProgramIcon(QLabel* icon, const QString& entry) {
    // The entry is resolved as a command line, so "prog -x" shows prog's icon; an entry that does
    // not resolve clears any icon left from an earlier text.
    const QString program = ProgramOfEntry(entry);
    if (!program.isEmpty())
        icon->setPixmap(QFileIconProvider().icon(QFileInfo(program)).pixmap(16, 16));
    else
        icon->setPixmap(QPixmap());
}

} // namespace

// -------------------- general

CPagePrefGeneral::CPagePrefGeneral(QWidget* parent, PreferencesHost& sheet)
    : ResourcePage(parent, kfm5res::IDD_PREF_GENERAL, kfm::ui::GetResourceHandle()), sheet_(sheet) {
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(addCheck(kit(), this, kSplash));
    rows->addWidget(addCheck(kit(), this, kRenderFrames));
    auto* undo = new QHBoxLayout;
    auto* caption = new QLabel(kit().text(captionId(kUndoSteps)), this);
    // The text field and the spin control both cover kMinUndoSteps..kMaxUndoSteps; two characters
    // are enough for the largest value, 30.
    auto* edit = kit().add(kUndoSteps, new CNumEdit(this));
    undoSpin_ = kit().add(kUndoSpin, new CUpDown(this));
    edit->setMaxLength(2);
    edit->SetRange(kMinUndoSteps, kMaxUndoSteps);
    edit->SetAutoApply(false);
    edit->setMaximumWidth(40);
    // The spin control drives the field as its buddy, so ShowRecord and OnOK read and write the
    // count only through undoSpin_.
    undoSpin_->SetBuddy(edit);
    undoSpin_->SetRange32(kMinUndoSteps, kMaxUndoSteps);
    caption->setBuddy(edit);
    undo->addWidget(caption);
    undo->addWidget(edit);
    undo->addWidget(undoSpin_);
    undo->addStretch();
    rows->addLayout(undo);
    auto* reset = addButton(kit(), this, kReset);
    rows->addWidget(reset, 0, Qt::AlignLeft);
    rows->addStretch();
    // Reset acts at once rather than on OK; see reset().
    connect(reset, &QPushButton::clicked, this, &CPagePrefGeneral::reset);
}

void CPagePrefGeneral::ShowRecord(const PreferencesRecord& record) {
    // The record keeps flags as ints, so any nonzero value counts as checked.
    kit().controlAs<QCheckBox>(kSplash)->setChecked(record.showSplash != 0);
    kit().controlAs<QCheckBox>(kRenderFrames)->setChecked(record.renderFrames != 0);
    undoSpin_->SetPos(record.undoSteps);
}

bool CPagePrefGeneral::OnOK(PreferencesRecord& record) {
    record.undoSteps = undoSpin_->GetPos(); // held to 5..30
    // Flags go back as exactly 1 or 0, whatever nonzero value was read.
    record.showSplash = kit().controlAs<QCheckBox>(kSplash)->isChecked() ? 1 : 0;
    record.renderFrames = kit().controlAs<QCheckBox>(kRenderFrames)->isChecked() ? 1 : 0;
    return true;
}

void CPagePrefGeneral::reset() {
    // The program's settings change at once, whatever becomes of the sheet.
    if (sheet_.Hooks().resetProgram)
        sheet_.Hooks().resetProgram();
    // Only the fields of other pages that Reset changes are written to the record. SetRecord then
    // shows the preview page again and refreshes the plug-in list; this page's own values are set
    // on its controls below and reach the record through OnOK.
    if (PreferencesRecord* record = sheet_.GetRecord()) {
        record->browserAutoDetect = 1;
        record->undoSteps = 10;
        sheet_.SetRecord(record);
    }
    // These defaults match PreferencesRecord's own initial values for the splash and frame flags
    // and the undo count.
    kit().controlAs<QCheckBox>(kRenderFrames)->setChecked(false);
    kit().controlAs<QCheckBox>(kSplash)->setChecked(true);
    undoSpin_->SetPos(10);
}

// -------------------- preview

CPagePrefPreview::CPagePrefPreview(QWidget* parent, PreferencesHost& sheet)
    : ResourcePage(parent, kfm5res::IDD_PREF_PREVIEW, kfm::ui::GetResourceHandle()), sheet_(sheet) {
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(addCheck(kit(), this, kAutoDetect));
    auto* grid = new QGridLayout;
    pathRow(kit(), this, grid, 0, kFirst, kBrowseFirst);
    pathRow(kit(), this, grid, 1, kSecond, kBrowseSecond);
    pathRow(kit(), this, grid, 2, kThird, kBrowseThird);
    // Only the third browser row carries an icon, since it is the one entry that stays editable
    // while detection is on.
    grid->addWidget(kit().add(kThirdIcon, new QLabel(this)), 2, 3);
    rows->addLayout(grid);
    rows->addStretch();
    connect(kit().controlAs<QCheckBox>(kAutoDetect), &QCheckBox::toggled, this,
            &CPagePrefPreview::enableBrowsers);
    // Each browse button is tied to its own field id, captured by value so every lambda keeps its
    // pair.
    for (const auto& [button, edit] :
         {std::pair{kBrowseFirst, kFirst}, {kBrowseSecond, kSecond}, {kBrowseThird, kThird}})
        connect(kit().controlAs<QPushButton>(button), &QPushButton::clicked, this,
                [this, id = edit] { browse(id); });
    // The icon follows each change to the third field, whether typed, chosen through browse or set
    // by ShowRecord.
    connect(kit().controlAs<QLineEdit>(kThird), &QLineEdit::textChanged, this,
            [this](const QString& path) {
                showProgramIcon(kit().controlAs<QLabel>(kThirdIcon), path);
            });
}

void CPagePrefPreview::ShowRecord(const PreferencesRecord& record) {
    kit().controlAs<QCheckBox>(kAutoDetect)->setChecked(record.browserAutoDetect != 0);
    kit().controlAs<QLineEdit>(kFirst)->setText(record.browser1);
    kit().controlAs<QLineEdit>(kSecond)->setText(record.browser2);
    kit().controlAs<QLineEdit>(kThird)->setText(record.browser3);
    // Setting the checkbox may not emit toggled when its state is unchanged, so the enabled state
    // is worked out again here.
    enableBrowsers();
}

void CPagePrefPreview::enableBrowsers() {
    const bool manual = !kit().controlAs<QCheckBox>(kAutoDetect)->isChecked();
    // The third row is left out, so it stays editable in both modes; OnOK likewise always checks
    // it.
    for (const int id : {kFirst, kBrowseFirst, kSecond, kBrowseSecond})
        kit().control(id)->setEnabled(manual);
}

void CPagePrefPreview::browse(int editId) {
    auto* edit = kit().controlAs<QLineEdit>(editId);
    // The hook gets the current text as its starting point and may rewrite path; the field changes
    // only when it returns true, so a cancelled choice keeps the old entry.
    QString path = edit->text();
    if (sheet_.Hooks().chooseProgram && sheet_.Hooks().chooseProgram(this, path, kSection))
        edit->setText(path);
}

bool CPagePrefPreview::OnOK(PreferencesRecord& record) {
    const bool autoDetect = kit().controlAs<QCheckBox>(kAutoDetect)->isChecked();
    const QString first = kit().controlAs<QLineEdit>(kFirst)->text();
    const QString second = kit().controlAs<QLineEdit>(kSecond)->text();
    const QString third = kit().controlAs<QLineEdit>(kThird)->text();
    // Warns with the bad entry and yields false, which makes the sheet bring this page to the
    // front and keep the dialog open.
    const auto refuse = [&](const QString& path) {
        if (sheet_.Hooks().warn)
            sheet_.Hooks().warn(this, badProgramText(kit(), path));
        return false;
    };
    // Each entry is judged as the browser preview runs it; an empty one leaves its command off.
    // The detected ones are the program's own business while detection is on.
    for (const QString& path : autoDetect ? QStringList{third} : QStringList{first, second, third})
        if (!path.isEmpty() && !IsProgramFile(path))
            return refuse(path);
    // Reached only when every checked entry passed. For example, with detection on, an
    // unresolvable first entry and an empty third, the page accepts and stores the first entry
    // unchanged.
    record.browserAutoDetect = autoDetect ? 1 : 0;
    record.browser1 = first;
    record.browser2 = second;
    record.browser3 = third;
    return true;
}

// -------------------- edit

CPagePrefEdit::CPagePrefEdit(QWidget* parent, PreferencesHost& sheet)
    : ResourcePage(parent, kfm5res::IDD_PREF_EDIT, kfm::ui::GetResourceHandle()), sheet_(sheet) {
    auto* rows = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    pathRow(kit(), this, grid, 0, kPath, kBrowse);
    // Column 3 shows the resolved program's icon and column 4 a warning sign; showIcon toggles
    // between them as the text changes.
    grid->addWidget(kit().add(kIcon, new QLabel(this)), 0, 3);
    auto* none = kit().add(kNoProgram, new QLabel(this));
    none->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    grid->addWidget(none, 0, 4);
    rows->addLayout(grid);
    rows->addStretch();
    connect(kit().controlAs<QPushButton>(kBrowse), &QPushButton::clicked, this, [this] {
        auto* edit = kit().controlAs<QLineEdit>(kPath);
        QString path = edit->text();
        // Same rule as the preview page's browse: the field changes only when the chooser was not
        // cancelled.
        if (sheet_.Hooks().chooseProgram && sheet_.Hooks().chooseProgram(this, path, kSection))
            edit->setText(path);
    });
    connect(kit().controlAs<QLineEdit>(kPath), &QLineEdit::textChanged, this,
            [this] { showIcon(); });
}

void CPagePrefEdit::ShowRecord(const PreferencesRecord& record) {
    kit().controlAs<QLineEdit>(kPath)->setText(record.editorProgram);
    showIcon();
}

void CPagePrefEdit::showIcon() {
    const QString path = kit().controlAs<QLineEdit>(kPath)->text();
    showProgramIcon(kit().controlAs<QLabel>(kIcon), path);
    // The warning sign also shows for an empty path, since an empty entry resolves to no program,
    // even though OnOK accepts it.
    kit().control(kNoProgram)->setVisible(!IsProgramFile(path));
}

bool CPagePrefEdit::OnOK(PreferencesRecord& record) {
    const QString path = kit().controlAs<QLineEdit>(kPath)->text();
    // No editor at all is a choice too.
    if (!path.isEmpty() && !IsProgramFile(path)) {
        if (sheet_.Hooks().warn)
            sheet_.Hooks().warn(this, badProgramText(kit(), path));
        return false;
    }
    // Stored only after the path is empty or resolves to a program.
    record.editorProgram = path;
    return true;
}

// -------------------- plug-ins

CPagePrefPlugins::CPagePrefPlugins(QWidget* parent, PreferencesHost& sheet)
    : ResourcePage(parent, kfm5res::IDD_PREF_PLUGINS, kfm::ui::GetResourceHandle()), sheet_(sheet) {
    auto* rows = new QVBoxLayout(this);
    list_ = kit().add(kList, new QListWidget(this));
    // Stretch 1 gives the list all spare height.
    rows->addWidget(list_, 1);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(kit().text(captionId(kCount)), this));
    count->addWidget(kit().add(kCount, new QLabel(this)));
    count->addStretch();
    rows->addLayout(count);
    auto* buttons = new QHBoxLayout;
    for (const int id : {kAdd, kRemove, kRebuild, kClear})
        buttons->addWidget(addButton(kit(), this, id));
    rows->addLayout(buttons);
    connect(kit().controlAs<QPushButton>(kAdd), &QPushButton::clicked, this,
            &CPagePrefPlugins::add);
    connect(kit().controlAs<QPushButton>(kRemove), &QPushButton::clicked, this,
            &CPagePrefPlugins::remove);
    connect(kit().controlAs<QPushButton>(kRebuild), &QPushButton::clicked, this,
            &CPagePrefPlugins::rebuild);
    connect(kit().controlAs<QPushButton>(kClear), &QPushButton::clicked, this,
            &CPagePrefPlugins::clear);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CPagePrefPlugins::enableRemove);
    // Nothing is selected yet, so Remove starts disabled.
    enableRemove();
}

void CPagePrefPlugins::Activate() {
    // The folder lists are read only once per sheet, on the first visit to this tab; later visits
    // keep any edits made since.
    if (activated_)
        return;
    activated_ = true;
    if (PluginFolders* plugins = sheet_.Hooks().plugins)
        plugins->Load();
    Refresh();
}

void CPagePrefPlugins::Refresh() {
    PluginFolders* plugins = sheet_.Hooks().plugins;
    list_->clear();
    if (plugins)
        for (const std::string& folder : plugins->Folders())
            list_->addItem(QString::fromLocal8Bit(folder.c_str()));
    // Count comes from PluginFolders and covers the filters and plug-ins found, not the number of
    // listed folders; with no hook it shows 0.
    kit().controlAs<QLabel>(kCount)->setText(QString::number(plugins ? plugins->Count() : 0));
    enableRemove();
}

void CPagePrefPlugins::enableRemove() {
    kit().control(kRemove)->setEnabled(!list_->selectedItems().isEmpty());
}

void CPagePrefPlugins::add() {
    PluginFolders* plugins = sheet_.Hooks().plugins;
    // Without the folder hooks the button does nothing.
    if (!plugins || !sheet_.Hooks().chooseFolder)
        return;
    const QString folder =
        sheet_.Hooks().chooseFolder(this, kit().text(kfm5res::IDS_CHOOSE_PLUGIN_FOLDER));
    if (folder.isEmpty())
        return;
    // Add returns 0 when added, 1 when the folder is already listed, and a negative value when it
    // cannot be searched; 0 passes without a message.
    const int result = plugins->Add(folder.toLocal8Bit().toStdString());
    if (result == 1 && sheet_.Hooks().warn)
        sheet_.Hooks().warn(this, kit().text(kfm5res::IDS_PLUGIN_FOLDER_LISTED));
    else if (result < 0 && sheet_.Hooks().warn)
        sheet_.Hooks().warn(this, kit().text(kfm5res::IDS_PLUGIN_FOLDER_FAILED));
    // Marked modified whatever Add returned, so OnOK saves the lists after any attempt.
    modified_ = true;
    Refresh();
}

void CPagePrefPlugins::rebuild() {
    if (PluginFolders* plugins = sheet_.Hooks().plugins) {
        plugins->Rebuild();
        modified_ = true;
        Refresh();
    }
}

void CPagePrefPlugins::remove() {
    PluginFolders* plugins = sheet_.Hooks().plugins;
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    if (!plugins || chosen.isEmpty())
        return;
    // Only the first selected folder is removed, even when several are selected.
    plugins->Remove(chosen.front()->text().toLocal8Bit().toStdString());
    modified_ = true;
    Refresh();
}

void CPagePrefPlugins::clear() {
    PluginFolders* plugins = sheet_.Hooks().plugins;
    // The whole list is cleared only after an explicit Yes; a missing question hook leaves the
    // list untouched.
    if (!plugins || !sheet_.Hooks().askYesNo ||
        !sheet_.Hooks().askYesNo(this, kit().text(kfm5res::IDS_QUESTION_CLEAR_PLUGINS)))
        return;
    plugins->Clear();
    modified_ = true;
    Refresh();
}

void CPagePrefPlugins::OnOK() {
    PluginFolders* plugins = sheet_.Hooks().plugins;
    if (!plugins)
        return;
    // The list files are written only when this page changed something; plug-ins are unloaded
    // either way.
    if (modified_)
        plugins->Save();
    plugins->UnloadAll();
}

void CPagePrefPlugins::OnCancel() {
    // Cancel unloads the plug-ins without writing the list files.
    if (PluginFolders* plugins = sheet_.Hooks().plugins)
        plugins->UnloadAll();
}

} // namespace kfm::dialogs
