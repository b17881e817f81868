/*
 * Runs the dialog that makes or edits a frame holding a drawn system control: a type list, five
 * general style boxes, position and size fields, a text field with item buttons, a stack of
 * per-type pages and a CSysControlWnd preview over the animation's background. The preview holds
 * the live SysControlSettings; each handler reads them with GetSettings, changes some words,
 * writes them back with SetSettings and then rebuilds the control, places it or resizes the
 * canvas. Changing the type first stores the outgoing type's size and page values into the
 * settings, then loads the incoming type's. The preview has two views, chosen by its tool: control
 * view shows the live control, and placement view shows a captured image that can be moved and
 * resized as an overlay. OK captures that image into a new CObjFrame and saves the settings for
 * the next opening.
 */
#include "DlgSysControl.h"

#include "AnimationData.h"
#include "ControlDrawing.h"
#include "ControlItems.h"
#include "DateAndWindowPages.h"
#include "DisplayHelpers.h"
#include "EdgeLocks.h"
#include "FrameObject.h"
#include "FrameTransforms.h"
#include "ImageUtilities.h"
#include "Kfm5ResourceIds.h"
#include "NumEdit.h"
#include "PaletteRender.h"
#include "ResourceAccess.h"
#include "ShellServices.h"
#include "SysControlPageFactory.h"
#include "SysControlRecord.h"
#include "SysControlTypes.h"
#include "gdi/SystemLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace kfm::syscontrols {

namespace {

namespace w = word;
namespace ie = kfm::shell::imageedit;
using kfm::ui::CNumEdit;
using kfm::ui::CUpDown;

// Fixed size of the preview's frame; the preview itself sits 2 pixels inside it, so it is 296 by
// 216.
constexpr int kPreviewWidth = 300;
constexpr int kPreviewHeight = 220;
// Minimum size of the frame that holds the stack of per-type pages.
constexpr int kSheetWidth = 440;
constexpr int kSheetHeight = 200;
// Movable, resizable, centred and shown through its transparency.
constexpr std::uint32_t kPlacementFlags =
    ie::kOverlayTransparent | ie::kOverlayCentre | ie::kObjectResizable | ie::kObjectMovable;
// Upper bound of the width and height fields and their up-downs, matching their 4-character limit.
constexpr int kMaxSize = 9999;
// The text field's length limit, taken from the limit of the record's text.
constexpr int kMaxTextLength = static_cast<int>(kMaxRecordText);
constexpr std::uint32_t kTransparentFlag = kKpxTransparencyIndexFlag;

// The five general style boxes in the order of words 7..11.
constexpr std::array<int, 5> kFlagBoxes = {CDlgSysControl::kClientEdge, CDlgSysControl::kStaticEdge,
                                           CDlgSysControl::kModalFrame, CDlgSysControl::kDisabled,
                                           CDlgSysControl::kSetFocus};
// Caption ids in the same order as kFlagBoxes, so box i gets caption i.
constexpr std::array<UINT, 5> kFlagTexts = {
    kfm5res::IDS_SC_CLIENT_EDGE, kfm5res::IDS_SC_STATIC_EDGE, kfm5res::IDS_SC_MODAL_FRAME,
    kfm5res::IDS_SC_DISABLED, kfm5res::IDS_SC_FOCUS};

// The place of the preview: a frame with two sunken 3-D rectangles; the preview lies 2 pixels
// inside it.
class PreviewFrame : public QWidget {
public:
    explicit PreviewFrame(QWidget* parent) : QWidget(parent) {
        // Fixed so that the 2-pixel inset in initDialog always leaves room for the two rings drawn
        // below.
        setFixedSize(kPreviewWidth, kPreviewHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect outer = rect();
        // Two nested rings: the outer one in the dark shadow and highlight colours, the inner one,
        // one pixel in, in the button shadow and light colours. Together they make the sunken
        // 2-pixel border.
        kfm::ui::Draw3dRect(painter, outer, kfm::ui::ToQColor(GetSysColor(COLOR_3DDKSHADOW)),
                            kfm::ui::ToQColor(GetSysColor(COLOR_3DHILIGHT)));
        kfm::ui::Draw3dRect(painter, outer.adjusted(1, 1, -1, -1),
                            kfm::ui::ToQColor(GetSysColor(COLOR_BTNSHADOW)),
                            kfm::ui::ToQColor(GetSysColor(COLOR_3DLIGHT)));
    }
};

// Types whose control shows text from the text field; applyEnabling enables the field and its
// label only for these.
bool typeHasText(int type) {
    switch (type) {
    case ListBox:
    case ComboBox:
    case Tab:
    case GroupBox:
    case PushButton:
    case RadioButton:
    case CheckBox:
    case StaticText:
    case EditBox:
    case Dialog:
    case MessageBox:
        return true;
    default:
        return false;
    }
}

// Types whose size follows their text: ApplyTypeSize and OnSelChangeType fit them with
// FitSizeToText, and OnValueChanged places them again when the text changes.
bool sizedToText(int type) {
    return type == RadioButton || type == CheckBox || type == StaticText;
}

// The index of the palette entry with that colour; -1 when the table has none.
int indexOfColour(KpxHandle image, COLORREF colour) {
    // An image without a bitmap header has no palette to search, so the answer is -1.
    const BITMAPINFO* info = KPXGetBitmapInfoHeader(image);
    if (!info)
        return -1;
    // A zero biClrUsed means a full table of 2^bitcount entries; for example, 8 bits give 256 and
    // 4 bits give 16. The loop stops after 256 entries, so deeper images never scan past a
    // palette's size. With duplicate colours, the lowest index wins.
    const int count = static_cast<int>(
        info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 1u << info->bmiHeader.biBitCount);
    for (int i = 0; i < std::min(count, 256); ++i)
        if (static_cast<COLORREF>(KPXGetColorFromPalette(image, i)) == colour)
            return i;
    return -1;
}

// The transparency word of an image: its first entry when it is a palette index.
std::uint32_t transparencyWordOf(KpxHandle image) {
    // A negative index means no transparency, and the word is 0; otherwise the flag is ORed with
    // the index, so index 5 gives kTransparentFlag | 5.
    const int index = GetImageTransparentIndex(image);
    return index >= 0 ? kTransparentFlag | static_cast<std::uint32_t>(index) : 0;
}

} // namespace

CDlgSysControl::CDlgSysControl(QWidget* parent, int mode, CObjFrame* edited, KpxHandle background,
                               int left, int top, int right, int bottom, UtcClock clock)
    : ResourceDialog(parent, kfm5res::IDD_SYSCONTROL, kfm::ui::GetResourceHandle()), mode_(mode),
      edited_(mode == kEdit ? edited : nullptr),
      background_(background), imageRect_{left, top, right, bottom}, clock_(std::move(clock)) {
    // Without animation data the canvas starts at 0 by 0.
    const int animationWidth = g_pAnimationData ? g_pAnimationData->AnimationWidth : 0;
    const int animationHeight = g_pAnimationData ? g_pAnimationData->AnimationHeight : 0;
    canvasWidth_ = animationWidth;
    canvasHeight_ = animationHeight;
    // Without a background, the dialog makes its own 8-bit image filled with index 255. It is at
    // least 1 by 1 even for an empty animation, and its rectangle covers the whole animation.
    if (!background_) {
        background_ = KPXCreateImage(std::max(1, animationWidth), std::max(1, animationHeight), 8);
        KPXFillImageByIndexColor(background_, 255);
        // Ownership is claimed only when the image was created, so the destructor never deletes a
        // null handle.
        ownImage_ = background_ != 0;
        imageRect_ = RECT{0, 0, animationWidth, animationHeight};
    }
    // The widgets must exist before initDialog fills them, and the signals are connected only
    // after the starting values are in place.
    buildControls();
    initDialog();
    connectControls();
}

CDlgSysControl::~CDlgSysControl() {
    if (ownImage_)
        KPXDeleteImage(background_);
}

std::unique_ptr<CObjFrame> CDlgSysControl::TakeNewFrame() {
    // Hands over the frame made by OK; it is null before a successful OK and after the first call.
    return std::move(newFrame_);
}

CSysControlPage* CDlgSysControl::Page(int row) const {
    // Rows outside the list give null, and so does a row whose page showPage has not yet created.
    return row >= 0 && row < kTypeListRows ? pages_[static_cast<std::size_t>(row)].data() : nullptr;
}

// -------------------- Building

void CDlgSysControl::buildControls() {
    // Each widget is registered under its resource id, so kit().control(id) and the pages can find
    // it later, as applyEnabling does.
    auto& k = kit();
    typeList_ = k.add(kTypeList, new QComboBox(this));
    // The rows take their captions from consecutive string ids; which type a row means comes from
    // TypeFromComboIndex, not from this order.
    for (int row = 0; row < kTypeListRows; ++row)
        typeList_->addItem(k.text(kfm5res::IDS_SC_TYPE_FIRST + static_cast<UINT>(row)));
    auto* typeLabel = new QLabel(k.text(kfm5res::IDS_SC_TYPE), this);
    typeLabel->setBuddy(typeList_);

    auto* general = new QGroupBox(k.text(kfm5res::IDS_SC_GENERAL), this);
    auto* generalRows = new QVBoxLayout(general);
    // Box i stands for settings word GeneralClientEdge + i, as connectControls and OnGeneralFlag
    // assume.
    for (std::size_t i = 0; i < kFlagBoxes.size(); ++i) {
        flagBoxes_[i] = k.add(kFlagBoxes[i], new QCheckBox(k.text(kFlagTexts[i]), general));
        generalRows->addWidget(flagBoxes_[i]);
    }

    auto* position = new QGroupBox(k.text(kfm5res::IDS_SC_POSITION), this);
    auto* grid = new QGridLayout(position);
    // Each number field pairs a CNumEdit with a CUpDown buddy; the handlers read values from the
    // up-down's GetPos, which holds the number clamped to its range.
    auto numberField = [&](int editId, int upDownId, UINT label, int row) {
        NumberField field;
        field.edit = k.add(editId, new CNumEdit(position));
        field.upDown = k.add(upDownId, new CUpDown(position));
        field.upDown->SetBuddy(field.edit);
        field.edit->setFixedWidth(56);
        auto* caption = new QLabel(k.text(label), position);
        caption->setBuddy(field.edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field.edit, row, 1);
        grid->addWidget(field.upDown, row, 2);
        return field;
    };
    left_ = numberField(kLeft, kLeftUpDown, kfm5res::IDS_SC_LEFT, 0);
    top_ = numberField(kTop, kTopUpDown, kfm5res::IDS_SC_TOP, 1);
    width_ = numberField(kWidth, kWidthUpDown, kfm5res::IDS_SC_WIDTH, 2);
    height_ = numberField(kHeight, kHeightUpDown, kfm5res::IDS_SC_HEIGHT, 3);

    text_ = k.add(kText, new CNumEdit(this));
    textLabel_ = k.add(kTextLabel, new QLabel(k.text(kfm5res::IDS_SC_TEXT), this));
    textLabel_->setBuddy(text_);
    addItem_ = k.add(kAddItem, new QPushButton(k.text(kfm5res::IDS_SC_ADD_ITEM), this));
    replaceItem_ = k.add(kReplaceItem, new QPushButton(k.text(kfm5res::IDS_SC_REPLACE_ITEM), this));
    deleteItem_ = k.add(kDeleteItem, new QPushButton(k.text(kfm5res::IDS_SC_DELETE_ITEM), this));
    // With autoDefault off, none of these buttons becomes the default button when it takes focus.
    for (QPushButton* button : {addItem_, replaceItem_, deleteItem_})
        button->setAutoDefault(false);

    previewFrame_ = k.add(kPreviewFrame, new PreviewFrame(this));
    // The view buttons are checkable but not exclusive; OnPlacementView and OnControlView set both
    // checks themselves.
    auto viewButton = [&](int id, UINT icon, UINT tip) {
        auto* button = k.add(id, new QToolButton(this));
        button->setCheckable(true);
        button->setAutoExclusive(false);
        button->setIcon(QIcon(kfm::ui::ResourcePixmap(icon)));
        button->setToolTip(k.text(tip));
        return button;
    };
    placementView_ =
        viewButton(kPlacementView, kfm5res::kIconPlacementView, kfm5res::IDS_TIP_PLACEMENT_VIEW);
    controlView_ =
        viewButton(kControlView, kfm5res::kIconControlView, kfm5res::IDS_TIP_CONTROL_VIEW);

    auto* sheetFrame = k.add(kSheetFrame, new QWidget(this));
    sheetFrame->setMinimumSize(kSheetWidth, kSheetHeight);
    sheet_ = new QStackedWidget(sheetFrame);
    auto* sheetLayout = new QVBoxLayout(sheetFrame);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(sheet_);
    // One place per row of the type list; a row's page is made when it is first shown.
    for (int row = 0; row < kTypeListRows; ++row)
        sheet_->addWidget(new QWidget(sheet_));

    // OK goes through the accept override, which can refuse to close the dialog.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    k.add(IDOK, buttons->button(QDialogButtonBox::Ok));
    k.add(IDCANCEL, buttons->button(QDialogButtonBox::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSysControl::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSysControl::reject);

    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(addItem_);
    itemButtons->addWidget(replaceItem_);
    itemButtons->addWidget(deleteItem_);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(typeLabel);
    leftColumn->addWidget(typeList_);
    leftColumn->addWidget(general);
    leftColumn->addWidget(position);
    leftColumn->addWidget(textLabel_);
    leftColumn->addWidget(text_);
    leftColumn->addLayout(itemButtons);
    leftColumn->addStretch();
    auto* views = new QHBoxLayout;
    views->addWidget(controlView_);
    views->addWidget(placementView_);
    views->addStretch();
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addLayout(views);
    rightColumn->addWidget(previewFrame_);
    rightColumn->addWidget(sheetFrame);
    auto* columns = new QHBoxLayout;
    columns->addLayout(leftColumn);
    columns->addLayout(rightColumn, 1);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(columns);
    rows->addWidget(buttons);
}

void CDlgSysControl::connectControls() {
    // activated fires only on the user's choice, not on setCurrentIndex, so initDialog calls
    // OnSelChangeType itself.
    connect(typeList_, &QComboBox::activated, this, [this] { OnSelChangeType(); });
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i)
        connect(flagBoxes_[i], &QCheckBox::clicked, this,
                [this, i] { OnGeneralFlag(w::GeneralClientEdge + static_cast<int>(i)); });
    connect(addItem_, &QPushButton::clicked, this, &CDlgSysControl::OnAddItem);
    connect(deleteItem_, &QPushButton::clicked, this, &CDlgSysControl::OnDeleteItem);
    connect(replaceItem_, &QPushButton::clicked, this, &CDlgSysControl::OnSetItemText);
    connect(placementView_, &QToolButton::clicked, this, &CDlgSysControl::OnPlacementView);
    connect(controlView_, &QToolButton::clicked, this, &CDlgSysControl::OnControlView);
}

// -------------------- Opening

void CDlgSysControl::initDialog() {
    preview_ = new CSysControlWnd(previewFrame_);
    // The preview fills its frame minus the 2-pixel border. It starts with the control tool, which
    // is what controlView() tests, so the dialog opens in control view.
    preview_->setGeometry(previewFrame_->rect().adjusted(2, 2, -2, -2));
    preview_->setFrameStyle(0);
    preview_->SetHost(this);
    preview_->SetNotifyWindow(this);
    preview_->SetShowTransparency(true);
    preview_->SetZoom(100);
    preview_->SetTool(CSysControlWnd::kToolControl);
    const TransparencyGrid grid = GetTransparencyGrid();
    preview_->SetChessboard(grid.cell, grid.color1, grid.color2);

    SysControlSettings s;
    LoadContext context;
    context.animationWidth = canvasWidth_;
    context.animationHeight = canvasHeight_;
    context.clock = clock_;
    // The settings start from the values kept by SaveSettings; a control record on the edited
    // frame then replaces them, and its image gives the size.
    LoadSettings(s, context, &stored_);
    if (edited_ && edited_->hasControl) {
        RecordToSettings(s, edited_->control, KPXWidth(static_cast<KpxHandle>(edited_->GetImage())),
                         KPXHeight(static_cast<KpxHandle>(edited_->GetImage())));
        setWindowTitle(kit().text(kfm5res::IDS_SYSCONTROL_EDIT_CAPTION));
    } else {
        setWindowTitle(kit().text(kfm5res::IDS_SYSCONTROL_NEW_CAPTION));
    }
    preview_->SetSettings(s);

    typeList_->setCurrentIndex(0);
    // The stored type's row is selected, and its page is created by showPage before any size work
    // uses the preview.
    typeList_->setCurrentIndex(kfm::syscontrols::ComboIndexFromType(s[w::Type]));
    showPage(typeList_->currentIndex());
    // A type without a row opens on the row the mapping gives.
    s[w::Type] = TypeFromComboIndex();
    // An edited frame's own position wins over the position in its record.
    if (edited_) {
        s[w::Left] = edited_->left;
        s[w::Top] = edited_->top;
    }
    // Fills Width and Height from the type's size words, fitting them to the text where needed.
    ApplyTypeSize(s);
    preview_->SetSettings(s);

    // Left and top allow 5 characters for negative numbers such as -999; width and height are held
    // to 1..9999.
    left_.edit->setMaxLength(5);
    top_.edit->setMaxLength(5);
    for (NumberField* field : {&width_, &height_}) {
        field->edit->setMaxLength(4);
        field->edit->SetRange(1, kMaxSize);
        field->upDown->SetRange32(1, kMaxSize);
    }
    text_->SetMode(kfm::shell::NumEditLogic::Text);
    text_->setMaxLength(kMaxTextLength);

    const int type = s[w::Type];
    // In edit mode the items are rebuilt from the whole text. For types with a selection word, the
    // field then shows only the selected item's text.
    if (edited_) {
        preview_->SetItemsFromText(s.Text);
        const int selection = SelectionWordOfType(type);
        if (selection >= 0)
            s.Text = CSysControlWnd::ItemFromText(s.Text, s[selection]);
    }
    // The size goes into the preview before UpdatePositionRanges, because the lowest left and top
    // depend on width and height (1 - width).
    width_.upDown->SetPos(s[w::Width]);
    height_.upDown->SetPos(s[w::Height]);
    preview_->SetSettings(s);
    UpdatePositionRanges();
    left_.upDown->SetPos(s[w::Left]);
    top_.upDown->SetPos(s[w::Top]);
    // The fields hold every number to its range.
    s[w::Left] = left_.upDown->GetPos();
    s[w::Top] = top_.upDown->GetPos();
    s[w::Width] = width_.upDown->GetPos();
    s[w::Height] = height_.upDown->GetPos();
    preview_->SetSettings(s);
    text_->setText(ShownText(s.Text));
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i)
        flagBoxes_[i]->setChecked(s.flag(w::GeneralClientEdge + static_cast<int>(i)));

    // UpdatePlacement puts the background on the canvas; OnSelChangeType then builds the control
    // for the type and sets the enabling.
    UpdatePlacement();
    OnSelChangeType();
    if (mode_ == kEdit)
        text_->setFocus();
    else
        typeList_->setFocus();

    // Auto-apply is switched on only after every field holds its starting value.
    setAutoApply(true);
    placementView_->setChecked(false);
    controlView_->setChecked(true);
}

void CDlgSysControl::showPage(int row) {
    // An empty type list gives row -1, which is ignored here.
    if (row < 0 || row >= kTypeListRows)
        return;
    auto& page = pages_[static_cast<std::size_t>(row)];
    // Lazy creation: the page is inserted at row, which pushes the placeholder to row + 1.
    // Removing the placeholder brings the stack back to one widget per row, and the placeholder is
    // deleted later.
    if (!page) {
        QWidget* place = sheet_->widget(row);
        page =
            CreateSysControlPage(kfm::syscontrols::TypeFromComboIndex(row), sheet_, preview_, this);
        sheet_->insertWidget(row, page);
        sheet_->removeWidget(place);
        place->deleteLater();
    }
    sheet_->setCurrentIndex(row);
}

// -------------------- Type and sizes

int CDlgSysControl::TypeFromComboIndex() const {
    return kfm::syscontrols::TypeFromComboIndex(typeList_->currentIndex());
}

int CDlgSysControl::ComboIndexFromType(int type) {
    return kfm::syscontrols::ComboIndexFromType(type);
}

// A zero PBWidth or PBHeight is filled first: a push button gets its fitted size, other types the
// size of their text. Text-sized types then keep their stored size only in edit mode with both
// words positive; otherwise they are fitted again. Width and Height finally come from the type's
// size words, or from its fixed size when it has none.
void CDlgSysControl::ApplyTypeSize(SysControlSettings& s) {
    const int type = s[w::Type];
    if (s[w::PBWidth] == 0 || s[w::PBHeight] == 0) {
        preview_->SetSettings(s);
        int width = 0;
        int height = 0;
        if (type == PushButton) {
            preview_->FitSizeToText(PushButton);
            width = preview_->Settings()[w::Width];
            height = preview_->Settings()[w::Height];
        } else {
            preview_->GetTextSize(&width, &height);
        }
        s[w::PBWidth] = width;
        s[w::PBHeight] = height;
    }
    const SizeWords size = SizeWordsOfType(type);
    if (sizedToText(type)) {
        const bool keep = mode_ == kEdit && s[size.width] > 0 && s[size.height] > 0;
        if (!keep) {
            preview_->SetSettings(s);
            preview_->FitSizeToText(type);
            s[size.width] = preview_->Settings()[w::Width];
            s[size.height] = preview_->Settings()[w::Height];
        }
    }
    if (size.width >= 0) {
        s[w::Width] = s[size.width];
        s[w::Height] = s[size.height];
    } else {
        const FixedSize fixed = FixedSizeOfType(type);
        s[w::Width] = fixed.width;
        s[w::Height] = fixed.height;
    }
}

// Copies the current Width and Height into the type's own size words, so switching away and back
// gives the same size again. Fixed-size types (size.width < 0) have nothing to store.
void CDlgSysControl::storeCurrentSize(SysControlSettings& s) const {
    const int type = s[w::Type];
    const SizeWords size = SizeWordsOfType(type);
    if (size.width < 0)
        return;
    // A horizontal scroll bar keeps its height, a vertical one its width.
    if (type != VScrollBar)
        s[size.width] = s[w::Width];
    if (type != HScrollBar)
        s[size.height] = s[w::Height];
}

void CDlgSysControl::readFlags() {
    // flags_[i] mirrors box i, in the order of words GeneralClientEdge onward.
    for (std::size_t i = 0; i < flagBoxes_.size(); ++i)
        flags_[i] = flagBoxes_[i]->isChecked();
}

std::string CDlgSysControl::fieldText() const {
    // The record holds code page 1252 text, so every text that goes into the settings passes
    // through this conversion.
    return kfm::ui::ToCodePage1252(text_->text());
}

// Returns true after showing a message naming the first character that code page 1252 cannot hold.
// The message goes through message_ when it is set, otherwise a warning box; the %s in the string
// becomes that character.
bool CDlgSysControl::reportedCharacterOutsideRecord(const QString& text) {
    const std::optional<char32_t> missing = kfm::ui::FirstCharacterOutsideCodePage1252(text);
    if (!missing)
        return false;
    const QString message = kit()
                                .text(kfm5res::IDS_SC_CHARACTER_MISSING)
                                .replace(QLatin1String("%s"), QString::fromUcs4(&*missing, 1));
    if (message_)
        message_(this, message);
    else
        QMessageBox::warning(this, windowTitle(), message);
    return true;
}

// Checks the text field, then the message box page's message field, but only when that page has
// been created.
bool CDlgSysControl::reportedTextsOutsideRecord() {
    if (reportedCharacterOutsideRecord(text_->text()))
        return true;
    const CSysControlPage* page = Page(ComboIndexFromType(MessageBox));
    const auto* caption =
        page ? page->kit().controlAs<kfm::ui::CNumEdit>(CDlgSCPageMessageBox::kMessage) : nullptr;
    return caption && reportedCharacterOutsideRecord(caption->text());
}

bool CDlgSysControl::controlView() const {
    // The view is decided by the preview's tool, not by the buttons' checks.
    return preview_->GetTool() == CSysControlWnd::kToolControl;
}

void CDlgSysControl::rebuild() {
    // Rebuilds the control for the current settings, passing 1 in control view and 0 in placement
    // view; OnSelChangeType passes the new type where this passes 0.
    preview_->UpdateControl(0, controlView() ? 1 : 0, 1);
}

void CDlgSysControl::setAutoApply(bool on) {
    for (CNumEdit* edit : {left_.edit, top_.edit, width_.edit, height_.edit, text_})
        edit->SetAutoApply(on);
}

// OnSelChangeType and OnPreviewMoved wrap their own field changes in this pair with
// resumeAutoApply; pages not yet created are skipped.
void CDlgSysControl::suspendAutoApply() {
    for (CNumEdit* edit : {left_.edit, top_.edit, width_.edit, height_.edit, text_})
        edit->SuspendAutoApply();
    for (const auto& page : pages_)
        if (page)
            page->SuspendAutoApply();
}

void CDlgSysControl::resumeAutoApply() {
    for (CNumEdit* edit : {left_.edit, top_.edit, width_.edit, height_.edit, text_})
        edit->ResumeAutoApply();
    for (const auto& page : pages_)
        if (page)
            page->ResumeAutoApply();
}

// Also called from initDialog and from accept, with the row unchanged; then the outgoing and
// incoming type are the same, and its values are simply stored and loaded again.
void CDlgSysControl::OnSelChangeType() {
    const int row = typeList_->currentIndex();
    showPage(row);
    typeList_->setFocus();
    readFlags();
    const int newType = TypeFromComboIndex();
    SysControlSettings s;
    preview_->GetSettings(s);
    // When the preview has no live control yet (GetType is zero, as on the first call), the type
    // in the settings counts as the outgoing one.
    const int oldType = preview_->GetType() ? preview_->GetType() : s[w::Type];
    // The typed text goes into the settings before anything is stored, so the outgoing type keeps
    // it.
    s.Text = fieldText();
    preview_->SetSettings(s);

    suspendAutoApply();
    // The outgoing type keeps what its fields and its live control hold.
    s[w::Type] = oldType;
    s[w::Width] = width_.upDown->GetPos();
    s[w::Height] = height_.upDown->GetPos();
    storeCurrentSize(s);
    // Only a live control of the outgoing type has positions to keep (none has when the dialog
    // opens, and the stored ones stay).
    const bool liveOld = preview_->GetType() == oldType;
    if (liveOld && oldType == HScrollBar)
        s[w::SBHScrollPos] = preview_->GetScrollPos();
    else if (liveOld && oldType == VScrollBar)
        s[w::SBVScrollPos] = preview_->GetScrollPos();
    else if (liveOld && oldType == Slider)
        s[w::SLPos] = preview_->GetSliderPos();
    // Only a listed type's page writes its values into the settings.
    if (CSysControlPage* page = Page(kfm::syscontrols::ComboIndexFromType(oldType));
        page && IsListedType(oldType))
        page->StorePageValues(s);

    // The incoming type brings its own size and page values.
    const SizeWords size = SizeWordsOfType(newType);
    // Unlike ApplyTypeSize, a nonzero stored size is kept here; only a zero word is fitted to the
    // text.
    if (sizedToText(newType) && (s[size.width] == 0 || s[size.height] == 0)) {
        preview_->SetSettings(s);
        preview_->FitSizeToText(newType);
        s[size.width] = preview_->Settings()[w::Width];
        s[size.height] = preview_->Settings()[w::Height];
    }
    if (size.width >= 0) {
        s[w::Width] = s[size.width];
        s[w::Height] = s[size.height];
    } else {
        const FixedSize fixed = FixedSizeOfType(newType);
        s[w::Width] = fixed.width;
        s[w::Height] = fixed.height;
    }
    // Passing the size through the up-downs clamps it to 1..9999, and the clamped value is read
    // back; for example, a 0 becomes 1.
    width_.upDown->SetPos(s[w::Width]);
    height_.upDown->SetPos(s[w::Height]);
    s[w::Width] = width_.upDown->GetPos();
    s[w::Height] = height_.upDown->GetPos();
    // The incoming row's page loads its values from the settings, after the sizes are final.
    if (CSysControlPage* page = Page(row))
        page->LoadPageValues(s);

    s[w::Type] = newType;
    preview_->SetSettings(s);
    // The control is built for the new type; in placement view it is built with 0, as in rebuild.
    preview_->UpdateControl(newType, controlView() ? 1 : 0, 1);
    // The list box and combo box may have taken another height.
    preview_->GetSettings(s);
    applyEnabling(newType, s);
    UpdateDateTimeCtrl(newType);

    resumeAutoApply();
    // The canvas is sized after auto-apply is back on; the control is placed only in control view.
    UpdateCanvas();
    if (controlView())
        preview_->PlaceControl(1);
    typeList_->setFocus();
}

void CDlgSysControl::applyEnabling(int type, const SysControlSettings& s) {
    // The item buttons work only for types with items; delete also needs a selection word of 0 or
    // more.
    const bool items = HasItems(type);
    addItem_->setEnabled(items);
    replaceItem_->setEnabled(items);
    text_->setEnabled(typeHasText(type));
    textLabel_->setEnabled(typeHasText(type));
    const int selection = SelectionWordOfType(type);
    deleteItem_->setEnabled(items && s[selection] >= 0);
    // A message box cannot take the static edge, modal frame or focus styles.
    for (const int id : {kStaticEdge, kModalFrame, kSetFocus})
        kit().control(id)->setEnabled(type != MessageBox);
    // The edit box and list box pages refresh their own enabling, if they have been created.
    for (const int typeOfPage : {EditBox, ListBox})
        if (CSysControlPage* page = Page(kfm::syscontrols::ComboIndexFromType(typeOfPage)))
            page->UpdateEnabling();
}

void CDlgSysControl::UpdateDateTimeCtrl(int type) {
    if (type != DateTime)
        return;
    // Only the date and time type has this page, and only a created page is refreshed.
    if (CSysControlPage* page = Page(kfm::syscontrols::ComboIndexFromType(DateTime)))
        page->UpdateDateTime(preview_->Settings());
}

void CDlgSysControl::UpdateTabItemRanges() {
    if (CSysControlPage* page = Page(kfm::syscontrols::ComboIndexFromType(Tab)))
        page->UpdateTabItemRanges(std::max(1, preview_->GetItemCount()));
}

void CDlgSysControl::SetSizeFields(int width, int height) {
    // Each size field is set with its auto-apply paused, so the change does not come back as an
    // edit.
    for (const auto& [field, value] : {std::pair{width_, width}, std::pair{height_, height}}) {
        field.edit->SuspendAutoApply();
        field.upDown->SetPos(UpDownPosition(value));
        field.edit->ResumeAutoApply();
    }
}

// -------------------- Numbers

LRESULT CDlgSysControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A changed number field arrives with the field in lParam and is answered with 1. A preview
    // move arrives with the end flag in wParam and the packed position in lParam.
    if (message == CNumEdit::WM_NUMEDIT_CHANGED) {
        OnValueChanged(reinterpret_cast<CNumEdit*>(lParam));
        return 1;
    }
    if (message == CSysControlWnd::WM_SYSCONTROL_MOVED) {
        OnPreviewMoved(wParam, lParam);
        return 0;
    }
    return 0;
}

// Finds which field changed and records whether it moved, sized or changed the text; a field that
// is none of these returns with nothing changed. The flags then choose the follow-up for the
// current view.
void CDlgSysControl::OnValueChanged(CNumEdit* field) {
    SysControlSettings s;
    preview_->GetSettings(s);
    bool moved = false;
    bool sized = false;
    bool texted = false;
    if (field == left_.edit) {
        s[w::Left] = static_cast<std::int16_t>(left_.upDown->GetPos());
        moved = true;
    } else if (field == top_.edit) {
        s[w::Top] = static_cast<std::int16_t>(top_.upDown->GetPos());
        moved = true;
    } else if (field == width_.edit) {
        s[w::Width] = width_.upDown->GetPos();
        sized = true;
    } else if (field == height_.edit) {
        s[w::Height] = height_.upDown->GetPos();
        sized = true;
    } else if (field == text_) {
        s.Text = fieldText();
        texted = true;
    } else {
        return;
    }
    // A new Width or Height is also copied into the type's own size words.
    storeCurrentSize(s);
    preview_->SetSettings(s);
    const int type = s[w::Type];
    // The list types keep the field's text only for their item buttons.
    if (HasItems(type) && texted)
        return;
    // In control view the control is placed again after a move, a size change, or a text change of
    // a text-sized type. In placement view a move only redraws the placement, and a size change
    // rebuilds the captured control.
    if (controlView()) {
        if (moved || sized || (texted && sizedToText(type))) {
            UpdatePositionRanges();
            UpdateCanvas();
            preview_->PlaceControl(1);
        }
        if (texted)
            rebuild();
    } else {
        if (moved)
            UpdatePlacement();
        if (sized) {
            UpdatePositionRanges();
            rebuild();
            UpdateCanvas();
        }
        if (texted)
            rebuild();
    }
    // For these types a size change also rebuilds the control and the canvas, whatever the view.
    if (sized && (type == MessageBox || type == ListBox || type == ComboBox)) {
        rebuild();
        UpdateCanvas();
    }
}

// In control view with the elastic size on, the limits are wide (-999..9999) because the canvas
// grows with the control. Otherwise the right and bottom limits are the canvas size minus 1. The
// lowest left and top are 0 with the elastic size and 1 - size without it; for example, width 50
// on a 200-wide canvas gives left -49..199.
void CDlgSysControl::UpdatePositionRanges() {
    const SysControlSettings& s = preview_->Settings();
    const bool elastic = g_pAnimationData && g_pAnimationData->AnimationStateElasticSize;
    int leftMin = -999;
    int leftMax = 9999;
    int topMin = -999;
    int topMax = 9999;
    if (!controlView() || !elastic) {
        // At least one pixel of the control stays on the canvas.
        leftMin = elastic ? 0 : 1 - s[w::Width];
        topMin = elastic ? 0 : 1 - s[w::Height];
        leftMax = canvasWidth_ - 1;
        topMax = canvasHeight_ - 1;
    }
    left_.edit->SetRange(leftMin, leftMax);
    left_.upDown->SetRange32(leftMin, leftMax);
    top_.edit->SetRange(topMin, topMax);
    top_.upDown->SetRange32(topMin, topMax);
    // The current values are checked again against the new limits.
    left_.edit->Validate(false);
    top_.edit->Validate(false);
}

// -------------------- Canvas and views

void CDlgSysControl::ComputeCanvasSize() {
    const int animationWidth = g_pAnimationData ? g_pAnimationData->AnimationWidth : canvasWidth_;
    const int animationHeight =
        g_pAnimationData ? g_pAnimationData->AnimationHeight : canvasHeight_;
    if (!g_pAnimationData || !g_pAnimationData->AnimationStateElasticSize)
        return;
    const SysControlSettings& s = preview_->Settings();
    canvasWidth_ = std::max(animationWidth, left_.upDown->GetPos() + s[w::Width]);
    canvasHeight_ = std::max(animationHeight, top_.upDown->GetPos() + s[w::Height]);
}

void CDlgSysControl::UpdateCanvas() {
    ComputeCanvasSize();
    const SIZE canvas{canvasWidth_, canvasHeight_};
    // Makes a new work image of the canvas size.
    preview_->CreateWorkImage(&canvas, true);
}

void CDlgSysControl::UpdatePlacement() {
    ComputeCanvasSize();
    const SIZE canvas{canvasWidth_, canvasHeight_};
    // The background's rectangle is drawn onto the canvas. In placement view the view rectangle
    // then follows the control's position and size.
    preview_->SetImage(background_, true, &imageRect_, &canvas);
    preview_->SetCaptureAsOverlay();
    if (!controlView()) {
        const SysControlSettings& s = preview_->Settings();
        const int left = left_.upDown->GetPos();
        const int top = top_.upDown->GetPos();
        preview_->SetViewRect(left, top, left + s[w::Width], top + s[w::Height]);
    }
}

// Both checks are set first; if placement view is already active, nothing else changes.
void CDlgSysControl::OnPlacementView() {
    placementView_->setChecked(true);
    controlView_->setChecked(false);
    if (!controlView())
        return;
    preview_->SetTool(CSysControlWnd::kToolMove);
    // The live control is captured and shown as a movable, resizable overlay at its current
    // rectangle.
    preview_->Capture();
    preview_->SetCaptureAsOverlay();
    preview_->SetObjectFlags(kPlacementFlags);
    const SysControlSettings& s = preview_->Settings();
    const int left = left_.upDown->GetPos();
    const int top = top_.upDown->GetPos();
    preview_->SetViewRect(left, top, left + s[w::Width], top + s[w::Height]);
    const int type = s[w::Type];
    // An enabled dialog or message box is rebuilt after the capture; other types keep the capture
    // as it is.
    if ((type == Dialog || type == MessageBox) && !s.flag(w::GeneralDisabled))
        rebuild();
    UpdatePositionRanges();
    preview_->setFocus();
}

// The capture, its flags and the overlay are dropped before the control tool comes back.
void CDlgSysControl::OnControlView() {
    controlView_->setChecked(true);
    placementView_->setChecked(false);
    if (controlView())
        return;
    preview_->DeleteCapture();
    preview_->SetObjectFlags(0);
    preview_->SetOverlayImage(0);
    preview_->SetTool(CSysControlWnd::kToolControl);
    const SysControlSettings& s = preview_->Settings();
    const int type = s[w::Type];
    // An enabled dialog or message box is rebuilt; other types are only placed again.
    if ((type == Dialog || type == MessageBox) && !s.flag(w::GeneralDisabled))
        rebuild();
    else
        preview_->PlaceControl(1);
    UpdatePositionRanges();
}

void CDlgSysControl::OnPreviewMoved(WPARAM ended, LPARAM position) {
    // The position is packed as two signed 16-bit halves, left low and top high; for example,
    // 0xFFF6000A gives left 10 and top -10.
    const int left = static_cast<std::int16_t>(position & 0xFFFF);
    const int top = static_cast<std::int16_t>((position >> 16) & 0xFFFF);
    // The limits are updated before SetPos, so a position the drag reached is not clamped by old
    // limits.
    UpdatePositionRanges();
    suspendAutoApply();
    left_.upDown->SetPos(left);
    top_.upDown->SetPos(top);
    SysControlSettings s;
    preview_->GetSettings(s);
    s[w::Left] = left;
    s[w::Top] = top;
    RECT object{};
    preview_->GetViewRect(&object);
    const int width = object.right - object.left;
    const int height = object.bottom - object.top;
    const bool elastic = g_pAnimationData && g_pAnimationData->AnimationStateElasticSize;
    // An unchanged size is a plain move; when it ends with the elastic size on, the placement is
    // redrawn because the canvas may have grown.
    if (width == s[w::Width] && height == s[w::Height]) {
        preview_->SetSettings(s);
        if (ended && elastic)
            UpdatePlacement();
    } else {
        width_.upDown->SetPos(width);
        height_.upDown->SetPos(height);
        // At the end of a resize, the size clamped by the up-downs is stored in the type's size
        // words and the control is rebuilt.
        if (ended) {
            s[w::Width] = width_.upDown->GetPos();
            s[w::Height] = height_.upDown->GetPos();
            storeCurrentSize(s);
            preview_->SetSettings(s);
            rebuild();
        } else {
            // The canvas follows the drag; the control is rebuilt once, when it ends.
            SysControlSettings during = s;
            during[w::Width] = width;
            during[w::Height] = height;
            preview_->SetSettings(during);
            UpdateCanvas();
            preview_->SetSettings(s);
        }
    }
    resumeAutoApply();
}

// -------------------- Items and styles

void CDlgSysControl::OnAddItem() {
    // Refusals come first: a character outside the record's code page gives a message, an empty
    // item is ignored without one, and a too-long item gives a message box.
    if (reportedCharacterOutsideRecord(text_->text()))
        return;
    const std::string text = fieldText();
    switch (CheckNewItem(preview_->Items(), text)) {
    case ItemRefusal::Empty:
        return;
    case ItemRefusal::TooLong:
        ShellMessageBox(kfm5res::IDS_SC_ITEM_TOO_LONG, MB_ICONEXCLAMATION_);
        return;
    case ItemRefusal::None:
        break;
    }
    preview_->AddItem(text);
    rebuild();
    const int type = preview_->Settings()[w::Type];
    const bool elastic = g_pAnimationData && g_pAnimationData->AnimationStateElasticSize;
    // A new item can make a list or combo box taller, so with the elastic size the canvas grows
    // and the control is placed again.
    if ((type == ListBox || type == ComboBox) && elastic) {
        UpdateCanvas();
        if (controlView())
            preview_->PlaceControl(1);
    }
    if (type == Tab)
        UpdateTabItemRanges();
}

void CDlgSysControl::OnDeleteItem() {
    // Delete stays enabled only while items are left.
    preview_->DeleteSelectedItem();
    deleteItem_->setEnabled(preview_->GetItemCount() > 0);
    rebuild();
    if (preview_->Settings()[w::Type] == Tab)
        UpdateTabItemRanges();
}

// Only a too-long text is refused. The check leaves the selected item out, since its text is being
// replaced; without a valid selection there is no length check.
void CDlgSysControl::OnSetItemText() {
    if (reportedCharacterOutsideRecord(text_->text()))
        return;
    const std::string text = fieldText();
    std::vector<std::string> others = preview_->Items();
    SysControlSettings s;
    preview_->GetSettings(s);
    const int selection = SelectionWordOfType(s[w::Type]);
    if (selection >= 0 && s[selection] >= 0 && s[selection] < static_cast<int>(others.size())) {
        others.erase(others.begin() + s[selection]);
        if (CheckNewItem(others, text) == ItemRefusal::TooLong) {
            ShellMessageBox(kfm5res::IDS_SC_ITEM_TOO_LONG, MB_ICONEXCLAMATION_);
            return;
        }
    }
    preview_->SetSelectedItemText(text);
}

// Words outside the five boxes are ignored; the word becomes 1 or 0 from the box, and the control
// is rebuilt.
void CDlgSysControl::OnGeneralFlag(int word) {
    readFlags();
    SysControlSettings s;
    preview_->GetSettings(s);
    const std::size_t box = static_cast<std::size_t>(word - w::GeneralClientEdge);
    if (box >= flags_.size())
        return;
    s[word] = flags_[box] ? 1 : 0;
    preview_->SetSettings(s);
    rebuild();
}

// -------------------- What the preview tells

void CDlgSysControl::EnableDeleteItem(bool enable) {
    deleteItem_->setEnabled(enable);
}

void CDlgSysControl::ShowItemText(const std::string& text) {
    // The preview shows the selected item's text here without that change applying back to the
    // settings.
    text_->SuspendAutoApply();
    text_->setText(ShownText(text));
    text_->ResumeAutoApply();
}

void CDlgSysControl::ShowTypedText(const QString& text) {
    text_->SuspendAutoApply();
    text_->setText(text);
    text_->ResumeAutoApply();
}

void CDlgSysControl::DateTimeChanged() {
    UpdateDateTimeCtrl(DateTime);
}

// -------------------- OK

bool CDlgSysControl::captureNewFrame() {
    SysControlSettings s;
    preview_->GetSettings(s);
    // OK always ends in placement view, with a fresh capture.
    if (controlView())
        OnPlacementView();
    else
        preview_->UpdateControl(0, 0, 1);
    preview_->viewport()->update();
    ScopedImage copy(KPXCreateImageFrom(preview_->GetCapturedImage(), 0));
    if (!copy.get()) {
        // Nothing is saved and the dialog stays open.
        ShellMessageBox(kfm5res::IDS_SC_CAPTURE_FAILED, MB_ICONEXCLAMATION_);
        return false;
    }
    const int left = s[w::Left];
    const int top = s[w::Top];
    // Right and bottom are inclusive: left 10 with width 50 gives 10..59.
    const RECT rect{left, top, left + s[w::Width] - 1, top + s[w::Height] - 1};
    if (!CheckEdgeLocks(nullptr, &rect))
        return false;

    const int type = s[w::Type];
    // An edited frame with a control of the same type keeps its frame info; otherwise the info
    // comes from the capture, with a delay of 10.
    const bool sameType =
        edited_ && edited_->hasControl && static_cast<std::int64_t>(edited_->control->type) == type;
    FrameInfo info{};
    if (sameType) {
        edited_->MakeFrameInfo(info);
        FreeFrameParts(info, 8 | 4 | 16 | 32);
    } else {
        KPXGetImageFramesInfo(copy.get(), &info);
        FreeFrameParts(info, 8 | 4 | 16 | 32);
        info.delay = 10;
    }
    const std::uint32_t ownTransparency = transparencyWordOf(copy.get());
    if ((ownTransparency >> 24) == 1)
        info.transparency = ownTransparency;
    const ControlObjectRecord record = SettingsToRecord(s, preview_->GetItemsText());
    const int width = KPXWidth(copy.get());
    const int height = KPXHeight(copy.get());
    // The frame takes over the copied image; release hands over ownership so that ScopedImage does
    // not delete it.
    auto frame = std::make_unique<CObjFrame>(copy.release(), width, height, left, top, info.delay,
                                             info.disposal, info.transparency, info.name,
                                             info.comment, nullptr, &record, nullptr, nullptr, 0);
    FreeFrameParts(info, 0);
    // The new frame comes back selected and current.
    frame->selected = 1;
    frame->current = 1;
    // In edit mode the new frame keeps the old one's marks, reserved fields and alpha, and is
    // converted to 8 bits with the old alpha value.
    if (edited_) {
        frame->marked = edited_->marked;
        frame->reserved1 = edited_->reserved1;
        frame->reserved2 = edited_->reserved2;
        const std::uint32_t old = edited_->transparency;
        const auto image = static_cast<KpxHandle>(frame->GetImage());
        // The old transparent colour is looked up in the new palette. For example, old index 3
        // holding a colour found at index 7 gives kTransparentFlag | 7; a colour not found clears
        // the transparency.
        if (sameType && (old & kTransparentFlag)) {
            // The old picture's transparent colour, found in the new picture's own palette.
            const auto oldImage = static_cast<KpxHandle>(edited_->GetImage());
            const COLORREF colour = static_cast<COLORREF>(
                KPXGetColorFromPalette(oldImage, static_cast<int>(old & 0xFF)));
            const int index = indexOfColour(image, colour);
            if (index >= 0) {
                SetImageTransparent(static_cast<short>(image), index);
                frame->transparency = kTransparentFlag | static_cast<std::uint32_t>(index);
            } else {
                KPXSetImageTransparent(image, nullptr, 0);
                frame->transparency = 0;
            }
        }
        ConvertFrameTo8Bit(frame.get(), edited_->alphaValue);
        frame->softAlpha = edited_->softAlpha;
        frame->alphaValue = edited_->alphaValue;
    }
    frame->PutFrameInfo(0);
    newFrame_ = std::move(frame);
    // The settings are saved only after the frame has been built.
    SaveSettings(s, &stored_);
    return true;
}

void CDlgSysControl::keyPressEvent(QKeyEvent* event) {
    // Enter in a field applies the field's value; it does not close the dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter in a number field is swallowed; anywhere else it gets the dialog's default handling.
    if (enter && qobject_cast<CNumEdit*>(focusWidget())) {
        event->accept();
        return;
    }
    ResourceDialog::keyPressEvent(event);
}

// The character check comes first, so a refused text leaves everything as typed. OnSelChangeType,
// with the row unchanged, then writes the current fields and page into the settings before the
// capture; the dialog closes only when the capture succeeds.
void CDlgSysControl::accept() {
    // Before anything is applied: the dialog stays as it is, the text as typed.
    if (reportedTextsOutsideRecord())
        return;
    OnSelChangeType();
    if (!captureNewFrame())
        return;
    ResourceDialog::accept();
}

} // namespace kfm::syscontrols
