/*
 * Holds the settings of the control being edited and turns them into a live widget, kept in a
 * hidden host window or placed over the picture on the viewport. UpdateControl rebuilds or moves
 * the widget, and under the move tool it renders the widget, converts the result into a capture
 * image and shows that as the overlay at the control's rectangle. The item lists live in the live
 * widget while it exists and in items_ otherwise; each item edit copies them out, changes them and
 * rebuilds in place. Selection and typing in the widget update the settings and are reported to
 * the host. Drags and arrow keys under the move tool send WM_SYSCONTROL_MOVED with the view
 * rectangle's corner.
 */
#include "SysControlWnd.h"

#include "CaptureConversion.h"
#include "ClassicDrawing.h"
#include "ControlDrawing.h"
#include "ControlIcons.h"
#include "ControlItems.h"
#include "DateControls.h"
#include "DlgSysControlEmu.h"
#include "ListControls.h"
#include "RangeControls.h"
#include "ResourceAccess.h"
#include "TabControl.h"
#include "TextControls.h"
#include "gdi/SystemLook.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <algorithm>

namespace kfm::syscontrols {

namespace {

namespace ie = kfm::shell::imageedit;
namespace w = word;

// Backgrounds of Capture's renders: every capture is drawn over red, and a transparent control is
// drawn over blue as well, with ConvertCapture receiving both pictures.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Only these four keys count as a keyboard move in keyPressEvent and keyReleaseEvent.
bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Tabs never sort here; only a list box with LBSort or a combo box with CBSort does.
bool sortsItems(const SysControlSettings& s, int type) {
    return (type == ListBox && s.flag(w::LBSort)) || (type == ComboBox && s.flag(w::CBSort));
}

// Where a new item goes in a sorted list: after every item that does not sort after it.
std::size_t sortedPlace(const std::vector<std::string>& items, const std::string& item) {
    // The comparison ignores case and an equal item goes after the existing one: items apple,
    // Banana, cherry and new banana give place 2, before cherry.
    const QString text = ShownText(item);
    std::size_t place = 0;
    while (place < items.size() && ShownText(items[place]).compare(text, Qt::CaseInsensitive) <= 0)
        ++place;
    return place;
}

} // namespace

// The default passes the typed text on converted to code page 1252; a host that overrides it gets
// the QString itself.
void SysControlWndHost::ShowTypedText(const QString& text) {
    ShowItemText(kfm::ui::ToCodePage1252(text));
}

// The remembered dates start at 2000-01-01 01:01:01 until a look supplies its own.
CSysControlWnd::CSysControlWnd(QWidget* parent)
    : CImageEditWnd(parent), settings_(PreviewStartSettings()),
      lastDateTime_(QDate(2000, 1, 1), QTime(1, 1, 1)), lastToday_(2000, 1, 1),
      lastSelected_(2000, 1, 1) {
    // The host is never on the screen: a control placed in it is only drawn into pictures.
    hostWindow_ = std::make_unique<QWidget>();
    // The widget counts as shown, so children placed in it are laid out and can be rendered, while
    // nothing appears on the screen.
    hostWindow_->setAttribute(Qt::WA_DontShowOnScreen);
    hostWindow_->setGeometry(-1100, -1100, 1000, 1000);
    hostWindow_->show();
    // Loaded once; their count bounds the icon index LookFromSettings accepts.
    icons_ = LoadControlIcons();
}

// Items are not saved on the way out; the capture image is deleted.
CSysControlWnd::~CSysControlWnd() {
    destroyLiveControl(false);
    DeleteCapture();
}

// -------------------- Settings

void CSysControlWnd::GetSettings(SysControlSettings& out) {
    // The live values are read back only while a widget of the current type exists, so the words
    // keep their stored values otherwise.
    if (live_.dateTime && type_ == DateTime) {
        const QDateTime value = live_.dateTime->dateTime();
        settings_[w::DTYear] = value.date().year();
        settings_[w::DTMonth] = value.date().month();
        settings_[w::DTDay] = value.date().day();
        settings_[w::DTHour] = value.time().hour();
        settings_[w::DTMinute] = value.time().minute();
        settings_[w::DTSecond] = value.time().second();
    }
    if (live_.calendar && type_ == MonthCalendar) {
        const QDate today = live_.calendar->Today();
        const QDate selected = live_.calendar->Selected();
        settings_[w::MCYear] = today.year();
        settings_[w::MCMonth] = today.month();
        settings_[w::MCDay] = today.day();
        settings_[w::MCSelYear] = selected.year();
        settings_[w::MCSelMonth] = selected.month();
        settings_[w::MCSelDay] = selected.day();
    }
    out = settings_;
}

// The Type word is replaced by type_, which SetControlType may have changed without touching the
// stored word.
SysControlSettings CSysControlWnd::settingsOfType() const {
    SysControlSettings s = settings_;
    s[w::Type] = type_;
    return s;
}

// -------------------- The live control

void CSysControlWnd::UpdateControl(int type, int place, int rebuild) {
    // A nonzero rebuild recreates the widget; otherwise it is only moved. A place of 0 keeps it in
    // the hidden host, any other value puts it on the viewport.
    if (rebuild)
        SetControlType(type, place);
    else
        PlaceControl(place);
    // Outside the move tool no capture or overlay is made.
    if (GetTool() != kToolMove)
        return;
    DeleteCapture();
    Capture();
    SetCaptureAsOverlay();
    // The view rectangle is the control's rectangle in picture coordinates: Left 10, Top 20, Width
    // 80, Height 24 give 10, 20, 90, 44.
    SetViewRect(settings_[w::Left], settings_[w::Top], settings_[w::Left] + settings_[w::Width],
                settings_[w::Top] + settings_[w::Height]);
    viewport()->update();
}

void CSysControlWnd::SetControlType(int type, int place) {
    // The old widget's items are saved first. Type 0 keeps the current type, or takes the
    // settings' Type word while no type has been set.
    destroyLiveControl(true);
    if (type != 0)
        type_ = type;
    else if (type_ == 0)
        type_ = settings_[w::Type];
    createLiveControl(false);
    PlaceControl(place);
}

void CSysControlWnd::createLiveControl(bool forCapture) {
    GetImageClientRect(&imageRect_);
    const ControlLook look =
        LookFromSettings(settingsOfType(), items_, static_cast<int>(icons_.size()));
    // Dates of the look are remembered, so a later rebuild passes them in the context even when
    // its look has none.
    if (look.date && look.time)
        lastDateTime_ = QDateTime(QDate(look.date->year, look.date->month, look.date->day),
                                  QTime(look.time->hour, look.time->minute, look.time->second));
    if (look.today)
        lastToday_ = QDate(look.today->year, look.today->month, look.today->day);
    if (look.selectedDate)
        lastSelected_ =
            QDate(look.selectedDate->year, look.selectedDate->month, look.selectedDate->day);
    LiveControlContext context;
    context.icons = &icons_;
    context.lastDateTime = lastDateTime_;
    context.lastToday = lastToday_;
    context.lastSelected = lastSelected_;
    context.forCapture = forCapture;
    // The widget is built inside the hidden host; forCapture_ tells renderInto which kind of
    // emulation now exists.
    live_ = BuildLiveControl(look, context, hostWindow_.get());
    forCapture_ = forCapture;
    if (!live_.window)
        return;
    // From here liveOwner_ holds the window; destroyLiveControl drops it by resetting liveOwner_.
    liveOwner_.reset(live_.window);
    onPreview_ = false;
    // The list box and the combo box take the height they really need.
    if (live_.listBox || live_.comboBox)
        settings_[w::Height] = live_.height;
    connectLiveControl();
}

void CSysControlWnd::destroyLiveControl(bool saveItems) {
    // Items are taken only from an existing widget of a type with items; otherwise items_ stays as
    // it was.
    if (saveItems && live_.window && HasItems(live_.type))
        items_ = liveItems();
    liveOwner_.reset();
    live_ = LiveControl{};
    onPreview_ = false;
}

void CSysControlWnd::rebuildInPlace() {
    // Remembered before the destroy clears it, so the widget returns to the preview if it was
    // there. Items are not saved because every caller has already set items_.
    const bool onPreview = onPreview_;
    destroyLiveControl(false);
    createLiveControl(false);
    PlaceControl(onPreview ? 1 : 0);
}

void CSysControlWnd::connectLiveControl() {
    if (live_.listBox) {
        // The text becomes the current row's item, or empty when the row is outside the list, such
        // as -1.
        live_.listBox->OnSelectionChanged([this](int current, bool anySelected) {
            if (host_)
                host_->EnableDeleteItem(anySelected);
            const std::vector<std::string> items = liveItems();
            settings_[w::LBCurSel] = current;
            settings_.Text = current >= 0 && current < static_cast<int>(items.size())
                                 ? items[static_cast<std::size_t>(current)]
                                 : std::string();
            if (host_)
                host_->ShowItemText(settings_.Text);
        });
    }
    if (live_.comboBox) {
        live_.comboBox->OnSelectionChanged([this](int index, const std::string& text) {
            if (host_)
                host_->EnableDeleteItem(true);
            settings_[w::CBCurSel] = index;
            settings_.Text = text;
            if (host_)
                host_->ShowItemText(text);
        });
        live_.comboBox->OnEditChanged([this] {
            if (host_)
                host_->EnableDeleteItem(false);
        });
    }
    if (live_.tab) {
        live_.tab->OnSelectionChanged([this](int index) {
            if (host_)
                host_->EnableDeleteItem(true);
            settings_[w::TCCurSel] = index;
            const std::vector<std::string> items = liveItems();
            std::string caption = index >= 0 && index < static_cast<int>(items.size())
                                      ? items[static_cast<std::size_t>(index)]
                                      : std::string();
            // Captions are cut to at most 256 bytes before they become the text.
            caption.resize(std::min<std::size_t>(caption.size(), 256));
            settings_.Text = caption;
            if (host_)
                host_->ShowItemText(caption);
        });
    }
    auto editChanged = [this](const QString& text) {
        // The settings keep the code page 1252 form while the host gets the QString as typed.
        settings_.Text = kfm::ui::ToCodePage1252(text);
        if (host_)
            host_->ShowTypedText(text);
    };
    if (live_.lineEdit)
        connect(live_.lineEdit, &QLineEdit::textChanged, this, editChanged);
    if (live_.textEdit)
        connect(live_.textEdit, &QPlainTextEdit::textChanged, this,
                [this, editChanged] { editChanged(live_.textEdit->toPlainText()); });
    if (live_.dateTime) {
        live_.dateTime->OnChanged([this](const QDateTime& value) {
            // Invalid values are ignored. A DTFormat of 2 updates only the time words, any other
            // value only the date words.
            if (!value.isValid())
                return;
            if (settings_[w::DTFormat] == 2) {
                settings_[w::DTHour] = value.time().hour();
                settings_[w::DTMinute] = value.time().minute();
                settings_[w::DTSecond] = value.time().second();
            } else {
                settings_[w::DTYear] = value.date().year();
                settings_[w::DTMonth] = value.date().month();
                settings_[w::DTDay] = value.date().day();
            }
            // The full value is kept for the context of the next rebuild.
            lastDateTime_ = value;
            if (host_)
                host_->DateTimeChanged();
        });
    }
}

void CSysControlWnd::PlaceControl(int flag) {
    if (!live_.window)
        return;
    GetImageClientRect(&imageRect_);
    // Both sides are at least 1; list box and combo box use the height the widget reported instead
    // of the Height word.
    const int width = std::max(1, settings_[w::Width]);
    const int height =
        std::max(1, (live_.listBox || live_.comboBox) ? live_.height : settings_[w::Height]);
    // Place 0 parks the widget at the host's origin; any other value puts it on the viewport,
    // offset by the image's client rectangle so it lies over its place in the picture.
    if (flag == 0) {
        if (live_.window->parentWidget() != hostWindow_.get())
            live_.window->setParent(hostWindow_.get());
        live_.window->move(0, 0);
        onPreview_ = false;
    } else {
        if (live_.window->parentWidget() != viewport())
            live_.window->setParent(viewport());
        live_.window->move(imageRect_.left + settings_[w::Left],
                           imageRect_.top + settings_[w::Top]);
        onPreview_ = true;
    }
    live_.window->resize(width, height);
    live_.window->show();
    live_.window->raise();
    // Kept in global screen coordinates.
    controlRect_ = QRect(live_.window->mapToGlobal(QPoint(0, 0)), live_.window->size());
}

bool CSysControlWnd::placedOnPreview() const {
    return onPreview_ && live_.window;
}

// -------------------- Render and capture

QImage CSysControlWnd::Render(COLORREF background) {
    QImage picture;
    return renderInto(picture, background) ? picture : QImage();
}

bool CSysControlWnd::renderInto(QImage& picture, COLORREF background) {
    // The emulations are drawn from their capture templates, made once after each rebuild.
    const bool emulated = type_ == Dialog || type_ == MessageBox;
    // Dialog and message box are rebuilt for capture unless disabled or already built for capture;
    // a later rebuildInPlace builds the non-capture kind again.
    if (emulated && !settings_.flag(w::GeneralDisabled) && !(live_.emulation && forCapture_)) {
        destroyLiveControl(false);
        createLiveControl(true);
    }
    // Rendering always moves the widget into the hidden host, taking it off the preview and
    // clearing onPreview_.
    PlaceControl(0);
    if (!live_.window)
        return false;
    const int width = live_.window->width();
    const int height = live_.window->height();
    // An oversized or empty widget fails before the picture is touched, so Render returns a null
    // image.
    if (width < 1 || height < 1 || width > kMaxRenderSide || height > kMaxRenderSide ||
        static_cast<long long>(width) * height > kMaxRenderPixels)
        return false;
    // A picture of the right size is drawn over again rather than made anew.
    if (picture.size() != QSize(width, height) || picture.format() != QImage::Format_RGB32)
        picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    picture.fill(kfm::ui::ToQColor(background));
    // A transparent control is drawn without its window background, so the fill colour shows
    // through.
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    if (!live_.transparent)
        flags |= QWidget::DrawWindowBackground;
    live_.window->render(&picture, QPoint(), QRegion(), flags);
    return true;
}

KpxHandle CSysControlWnd::Capture() {
    DeleteCapture();
    // The red render is kept in overRed_; the old capture is deleted first, so any failure leaves
    // captured_ at 0.
    if (!renderInto(overRed_, kRed))
        return 0;
    // The emulation's mask gives the capture's shape; other controls pass an empty region.
    const QRegion shape = live_.emulation ? live_.emulation->mask() : QRegion();
    if (live_.transparent) {
        // Both renders must match in size, or nothing is captured.
        if (!renderInto(overBlue_, kBlue) || overBlue_.size() != overRed_.size())
            return 0;
        captured_ = ConvertCapture(overRed_, &overBlue_, shape);
    } else {
        captured_ = ConvertCapture(overRed_, nullptr, shape);
    }
    return captured_;
}

void CSysControlWnd::DeleteCapture() {
    KPXDeleteImage(captured_);
    captured_ = 0;
}

void CSysControlWnd::SetCaptureAsOverlay() {
    // The overlay gets the current handle; the next UpdateControl under the move tool deletes it
    // before capturing again.
    SetOverlayImage(captured_);
}

// -------------------- Text sizes and items

void CSysControlWnd::GetTextSize(int* width, int* height) const {
    // Empty text gives 4 by 17; otherwise 4 is added to the text's advance and to the font's
    // height.
    const QString text = ShownText(settings_.Text);
    int w = 4;
    int h = 17;
    if (!text.isEmpty()) {
        const QFontMetrics metrics(ControlFont());
        w = metrics.horizontalAdvance(text) + 4;
        h = metrics.height() + 4;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void CSysControlWnd::FitSizeToText(int type) {
    int width = 0;
    int height = 0;
    GetTextSize(&width, &height);
    // Room for the box or the button's edge.
    settings_[w::Width] = width + (type != StaticText ? 16 : 0);
    settings_[w::Height] = height;
}

// The live widget's items come first; items_ answers only when no list, combo or tab widget
// exists.
std::vector<std::string> CSysControlWnd::liveItems() const {
    if (live_.listBox)
        return live_.listBox->Items();
    if (live_.comboBox)
        return live_.comboBox->Items();
    if (live_.tab)
        return live_.tab->Items();
    return items_;
}

std::vector<int> CSysControlWnd::selectedRows() const {
    std::vector<int> rows;
    if (live_.listBox) {
        for (int row = 0; row < live_.listBox->count(); ++row)
            if (live_.listBox->item(row)->isSelected())
                rows.push_back(row);
    } else if (const int index = liveSelection(); index >= 0) {
        rows.push_back(index);
    }
    return rows;
}

int CSysControlWnd::liveSelection() const {
    if (live_.listBox) {
        for (int row = 0; row < live_.listBox->count(); ++row)
            if (live_.listBox->item(row)->isSelected())
                return row;
        return -1;
    }
    if (live_.comboBox)
        return live_.comboBox->CurrentIndex();
    if (live_.tab)
        return live_.tab->CurrentIndex();
    return -1;
}

void CSysControlWnd::AddItem(const std::string& text) {
    // A refused item is dropped without notice.
    if (!HasItems(type_) || CheckNewItem(liveItems(), text) != ItemRefusal::None)
        return;
    items_ = liveItems();
    const std::size_t place =
        type_ != Tab && sortsItems(settings_, type_) ? sortedPlace(items_, text) : items_.size();
    items_.insert(items_.begin() + static_cast<long>(place), text);
    const int selection = SelectionWordOfType(type_);
    // Tabs always select the new item; lists do so only when a selection existed, so -1 stays -1.
    if (type_ == Tab || settings_[selection] >= 0)
        settings_[selection] = static_cast<int>(place);
    rebuildInPlace();
    if (host_)
        host_->EnableDeleteItem(true);
}

void CSysControlWnd::DeleteSelectedItem() {
    if (!HasItems(type_))
        return;
    const std::vector<int> rows = selectedRows();
    items_ = liveItems();
    // Erasing from the highest row down keeps lower rows valid: rows 1 and 3 of five items remove
    // the second and fourth.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row >= 0 && *row < static_cast<int>(items_.size()))
            items_.erase(items_.begin() + *row);
    const int selection = SelectionWordOfType(type_);
    // The selection is clamped to the last index: with two items left a selection of 4 becomes 1,
    // and with none it becomes -1.
    settings_[selection] = std::min(settings_[selection], static_cast<int>(items_.size()) - 1);
    rebuildInPlace();
    if (host_)
        host_->EnableDeleteItem(!items_.empty());
}

void CSysControlWnd::SetSelectedItemText(const std::string& text) {
    // Empty text is ignored.
    if (!HasItems(type_) || text.empty())
        return;
    // With no item selected there is nothing to replace.
    const int index = liveSelection();
    items_ = liveItems();
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return;
    // The new text is checked against the other items only, so the item's own text does not count
    // against it.
    std::vector<std::string> others = items_;
    others.erase(others.begin() + index);
    if (CheckNewItem(others, text) != ItemRefusal::None)
        return;
    items_[static_cast<std::size_t>(index)] = text;
    settings_[SelectionWordOfType(type_)] = index;
    rebuildInPlace();
}

std::string CSysControlWnd::GetItemsText() const {
    return JoinItems(liveItems());
}

void CSysControlWnd::SetItemsFromText(const std::string& text) {
    // Empty text leaves the items unchanged; new items show at the next rebuild.
    if (text.empty())
        return;
    items_ = ItemsFromText(text);
}

std::string CSysControlWnd::ItemFromText(const std::string& text, int index) {
    return kfm::syscontrols::ItemFromText(text, index);
}

int CSysControlWnd::CountItemsInText(const std::string& text) {
    return kfm::syscontrols::CountItemsInText(text);
}

int CSysControlWnd::GetScrollPos() const {
    // 0 when no scroll bar lives.
    return live_.scrollBar ? live_.scrollBar->value() : 0;
}

int CSysControlWnd::GetSliderPos() const {
    return live_.slider ? live_.slider->value() : 0;
}

// -------------------- Moves of the placement view

bool CSysControlWnd::followsMoves() const {
    // Moves are reported only under the move tool and for a movable object.
    return GetTool() == kToolMove && (ObjectFlags() & ie::kObjectMovable);
}

void CSysControlWnd::sendMoved(WPARAM ended) {
    // notifyWindow_ comes first, else the nearest ancestor that is a MessageTarget; without one
    // nothing is sent.
    kfm::ui::MessageTarget* target = notifyWindow_;
    for (QWidget* w = parentWidget(); !target && w; w = w->parentWidget())
        target = dynamic_cast<kfm::ui::MessageTarget*>(w);
    if (!target)
        return;
    RECT object{};
    GetViewRect(&object);
    // Top goes in the high 16 bits and left in the low 16, each cut to 16 bits: left 10, top 20
    // give 0x0014000A, and a left of -1 gives 0xFFFF.
    const LPARAM position = static_cast<LPARAM>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(object.top)) << 16) |
        static_cast<std::uint16_t>(object.left));
    kfm::ui::SendMessageTo(target, WM_SYSCONTROL_MOVED, ended, position);
}

void CSysControlWnd::mousePressEvent(QMouseEvent* event) {
    // Focus is taken so later arrow keys reach keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    CImageEditWnd::mousePressEvent(event);
}

void CSysControlWnd::mouseMoveEvent(QMouseEvent* event) {
    // The base class moves the object first, so the message carries the new position.
    CImageEditWnd::mouseMoveEvent(event);
    if (followsMoves() && DraggingObject())
        sendMoved(0);
}

void CSysControlWnd::mouseReleaseEvent(QMouseEvent* event) {
    // Sent before the base class ends the drag, while DraggingObject still holds.
    if (event->button() == Qt::LeftButton && followsMoves() && DraggingObject())
        sendMoved(1);
    CImageEditWnd::mouseReleaseEvent(event);
}

void CSysControlWnd::keyPressEvent(QKeyEvent* event) {
    if (isArrow(event->key()) && followsMoves()) {
        // Sent before the base class handles the key, so the position is the one before this step.
        sendMoved(0);
        SetObjectHit(ie::kHitMove);
    }
    CImageEditWnd::keyPressEvent(event);
}

void CSysControlWnd::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeated releases are skipped, so the end is reported only when the key really comes
    // up.
    if (isArrow(event->key()) && !event->isAutoRepeat() && followsMoves())
        sendMoved(1);
    CImageEditWnd::keyReleaseEvent(event);
}

void CSysControlWnd::resizeEvent(QResizeEvent* event) {
    CImageEditWnd::resizeEvent(event);
    // Keeps the widget over its place in the picture after the viewport changes.
    if (placedOnPreview())
        PlaceControl(1);
}

void CSysControlWnd::scrollContentsBy(int dx, int dy) {
    CImageEditWnd::scrollContentsBy(dx, dy);
    if (placedOnPreview())
        PlaceControl(1);
}

} // namespace kfm::syscontrols
