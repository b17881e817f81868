/*
 * Plays a multi-frame library image chain as an animation preview in a Qt widget. Frames arrive
 * either from a background PreviewLoader or through SetFrames. Each loader report carries the load
 * number it was started with, so reports left over after a stop or a newer load are dropped.
 * adoptChain sizes a 24-bit canvas for the chain, and takeAnimation hands its delays and loop
 * count to the kfm::shell playback state, which a QTimer advances through Tick. paintEvent
 * composes the canvas (one frame onto the last for the next frame, from scratch otherwise) and
 * paints it straight into the painter's image when possible, or through a cached RGB32 copy. A
 * drawn_ of -100 marks the canvas stale. Commands arrive as window-style messages through
 * WindowProc.
 */
#include "PreviewPlayer.h"

#include "Bitra5Qt.h"
#include "Kfm5ResourceIds.h"
#include "PreviewLoader.h"
#include "ResourceAccess.h"
#include "resources/ResourceTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kfm::ui {

namespace {

// The default tick period; StartTicker switches to kTickerMs with a precise timer.
constexpr int kTimerMs = 50;
constexpr int kTickerMs = 5;
// The frame counter is redrawn at most this often: quicker counts cannot be read, and drawing
// its text costs as much as a small frame's composition.
constexpr int kCounterMs = 20;
constexpr int kBorder = 6;
// The widget's size while there is no canvas.
constexpr int kEmptySize = 100;
constexpr int kButtonSize = 16;
constexpr QSize kCounterFrame(50, 22);

COLORREF toColorRef(const QColor& colour) {
    // Drops the colour's alpha; only red, green and blue survive.
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
               static_cast<BYTE>(colour.blue()));
}

QColor toQColor(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Picture n of the toolbar bitmap (16 x 16 pictures side by side).
QIcon toolbarPicture(const QImage& strip, int n) {
    // Example: n = 1 takes x 16..31 of the strip. A missing or too-narrow strip gives an empty
    // icon.
    const QRect cell(n * kButtonSize, 0, kButtonSize, kButtonSize);
    if (strip.isNull() || !strip.rect().contains(cell))
        return {};
    return QIcon(QPixmap::fromImage(strip.copy(cell)));
}

std::vector<int> delaysOf(KpxHandle chain) {
    // A negative frame count from the library gives an empty list.
    std::vector<int> delays(
        static_cast<std::size_t>(std::max<int>(KPXGetImageFramesNum(chain), 0)));
    const int written = delays.empty() ? 0
                                       : KPXGetImageFramesDelay(chain, delays.data(),
                                                                static_cast<int>(delays.size()));
    // Trimmed to the delays actually written, so a short answer gives fewer delays than frames.
    delays.resize(static_cast<std::size_t>(std::max(written, 0)));
    return delays;
}

// The loop count as the chain keeps it, 0..65535 or -1 for none (the short of
// KPXGetImagesRepeatCycle cannot tell 65535 from none).
int loopCountOf(KpxHandle chain) {
    AnimateInfo info{};
    if (!KPXGetAnimateInfo(chain, &info))
        return -1;
    // The comment the call returns is freed at once, since only the loop count is used.
    std::free(info.comment);
    return info.loopCount;
}

// The image a painter writes its pixels to, when it is one whose 32-bit pixels may be written
// directly: the painter draws at whole pixels without scaling, and nothing clips the target.
QImage* directTarget(QPainter& painter, const QRect& target, QPoint* offset) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    const bool fourBytes = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                           format == QImage::Format_ARGB32_Premultiplied;
    const QTransform transform = painter.deviceTransform();
    // The image must be detached so that writing through bits() reaches the very image being
    // painted rather than a fresh copy. Any scaling, clip, opacity or other composition mode needs
    // QPainter's own drawing.
    if (!fourBytes || !image->isDetached() || image->devicePixelRatio() != 1.0 ||
        transform.type() > QTransform::TxTranslate || painter.hasClipping() ||
        painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    // Only whole-pixel translations qualify. Example: dx 10.5 truncates to 10, differs from the
    // exact value and is rejected.
    const QPoint shift(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (QPointF(shift) != QPointF(transform.dx(), transform.dy()))
        return nullptr;
    const QRect placed = target.translated(shift);
    // An empty system clip restricts nothing; otherwise the placed rectangle must lie wholly
    // inside it, or pixels outside the clip would be written.
    const QRegion allowed = engine->systemClip();
    if (!image->rect().contains(placed) ||
        (!allowed.isEmpty() && !(QRegion(placed) - allowed).isEmpty()))
        return nullptr;
    *offset = placed.topLeft();
    return image;
}

} // namespace

// The tick timer starts at once, even before any frames exist; clock_ is the time base Tick
// receives.
PreviewPlayer::PreviewPlayer(unsigned style, QWidget* parent) : QWidget(parent), style_(style) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    if (!(style_ & NoToolbar))
        createToolbar();
    connect(&timer_, &QTimer::timeout, this, [this] { onTick(); });
    // Single-shot, so it only keeps counter redraws at least kCounterMs apart.
    counterTimer_.setSingleShot(true);
    connect(&counterTimer_, &QTimer::timeout, this, [this] { showCounterText(); });
    timer_.start(kTimerMs);
    clock_.start();
    if (!(style_ & NoResize))
        resize(kEmptySize, kEmptySize);
}

// The loader is joined before the frames are released, since its thread may still be adding frames
// to the chain.
PreviewPlayer::~PreviewPlayer() {
    timer_.stop();
    joinLoader();
    releaseFrames();
}

void PreviewPlayer::createToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setIconSize(QSize(kButtonSize, kButtonSize));
    toolbar_->setMovable(false);
    toolbar_->setAutoFillBackground(true);
    QImage strip;
    // A missing resource leaves the strip null and the buttons without icons.
    const QByteArray bitmap = ResourceData(RT_BITMAP, kfm5res::kBitmapPreviewToolbar);
    if (!bitmap.isEmpty())
        strip.loadFromData(bitmap, "PNG");
    playButton_ = toolbar_->addAction(toolbarPicture(strip, 0), QStringLiteral("Play"));
    playButton_->setCheckable(true);
    // The buttons go through WindowProc, like the equivalent messages do.
    connect(playButton_, &QAction::triggered, this,
            [this] { WindowProc(WM_COMMAND, kCmdPlayButton, 0); });
    stretchButton_ = toolbar_->addAction(toolbarPicture(strip, 1), QStringLiteral("Stretch"));
    stretchButton_->setCheckable(true);
    connect(stretchButton_, &QAction::triggered, this,
            [this] { WindowProc(WM_COMMAND, kCmdStretchButton, 0); });
    auto* frame = new QFrame(toolbar_);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setFixedSize(kCounterFrame);
    frame->setAutoFillBackground(true);
    counter_ = new QLabel(frame);
    // Filled in the frame's colour, so that a new count repaints the label alone.
    counter_->setAutoFillBackground(true);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed size: a new count then asks its frame for no new layout.
    const QRect counterArea = frame->contentsRect().adjusted(2, 0, -2, 0);
    counter_->setFixedSize(counterArea.size());
    counter_->move(counterArea.topLeft());
    toolbar_->addWidget(frame);
    toolbar_->adjustSize();
}

// -------------------- Frames and loading

bool PreviewPlayer::LoadFile(const QString& path) {
    // Any earlier load is stopped and its frames released before the new file is examined.
    StopLoading();
    releaseFrames();
    update();
    if (path.size() < 4)
        return false;
    const std::string file = path.toStdString();
    if (style_ & TitleIsFileName)
        setWindowTitle(QFileInfo(path).fileName());
    setCounter({});
    KpxFileInfo info{};
    // A file whose info cannot be read, or that has fewer than 2 frames, is not loaded.
    if (!KPXGetInfoFileOffset(file.c_str(), 0, &info) || info.frameCount < 2)
        return false;
    loadTotal_ = info.frameCount;
    loadCount_ = 0;
    // Each report captures this number; joinLoader bumps it again, so reports of this load die
    // with it.
    const unsigned load = ++loadNumber_;
    PreviewLoadReports reports{
        [this, load](KpxHandle chain) { onFirstFrame(load, chain); },
        [this, load](int index) { onLoadProgress(load, index); },
        [this, load](KpxHandle chain) { onLoaded(load, chain); },
    };
    loader_ = std::make_unique<PreviewLoader>(file, this, std::move(reports));
    return true;
}

void PreviewPlayer::StopLoading() {
    if (!loader_)
        return;
    // Unlike LoadFile, stopping keeps the frames loaded so far and, through takeAnimation, makes
    // them playable.
    joinLoader();
    state_.loading = false;
    if (frames_)
        takeAnimation(frames_);
    update();
}

void PreviewPlayer::joinLoader() {
    if (!loader_)
        return;
    loader_->StopAndJoin();
    // The chain of a load whose first frame has not reached the window yet belongs to nobody.
    const KpxHandle result = loader_->Result();
    // A chain already adopted is left to releaseFrames; deleting it here as well would free it
    // twice.
    if (result && result != frames_)
        KPXDeleteImage(result);
    loader_.reset();
    ++loadNumber_; // reports still queued are stale
}

void PreviewPlayer::onFirstFrame(unsigned load, KpxHandle chain) {
    if (load != loadNumber_)
        return;
    // The partial chain is adopted at once; loading limits composeCanvas to the frames present so
    // far.
    adoptChain(chain);
    state_.loading = true;
}

void PreviewPlayer::onLoadProgress(unsigned load, int index) {
    if (load != loadNumber_ || !frames_)
        return;
    ++loadCount_;
    // Example: the third frame of ten shows "...3/10".
    setCounter(QStringLiteral("...%1/%2").arg(loadCount_).arg(loadTotal_));
    state_.frameCount = std::max(state_.frameCount, index + 1);
    state_.current = index;
    update(pictureArea());
    // The first progress report shows the hidden window, starting at frame 0.
    if (!isVisible()) {
        state_.current = 0;
        show();
    }
}

void PreviewPlayer::onLoaded(unsigned load, KpxHandle chain) {
    if (load != loadNumber_)
        return;
    // Joined before SetFrames, so that SetFrames finds no loader and does not call StopLoading.
    joinLoader(); // the thread has ended: this only joins it
    SetFrames(chain);
}

bool PreviewPlayer::SetFrames(KpxHandle chain) {
    // Another chain replaces one still loading: the loader ends first, as it still adds frames.
    if (loader_ && chain != frames_)
        StopLoading();
    state_.loading = false;
    // loading is cleared even for a null chain; the frames already held stay.
    if (!chain)
        return false;
    adoptChain(chain);
    takeAnimation(chain);
    show();
    update();
    updateButtons();
    return true;
}

void PreviewPlayer::takeAnimation(KpxHandle chain) {
    kfm::shell::SetAnimation(state_, delaysOf(chain), loopCountOf(chain));
    drawn_ = -100;
}

void PreviewPlayer::adoptChain(KpxHandle chain) {
    // Re-adopting the same chain, as after onFirstFrame, keeps it; a different one releases the
    // old frames first, which also drops the canvas.
    if (chain != frames_) {
        releaseFrames();
        frames_ = chain;
    }
    const int width = KPXWidthFrameScreenReal(chain);
    const int height = KPXHeightFrameScreenReal(chain);
    // A canvas of the right size is kept; shown_ is cleared so the next shownPicture converts
    // anew. A zero size leaves no canvas.
    if (!canvas_ || KPXWidth(canvas_) != width || KPXHeight(canvas_) != height) {
        KPXDeleteImage(canvas_);
        canvas_ = width > 0 && height > 0 ? KPXCreateImage(width, height, 24) : 0;
        shown_ = QImage();
    }
    // -100 can equal neither a target frame nor a target minus one, so the next composition is a
    // full render.
    drawn_ = -100;
    sizeToCanvas();
}

void PreviewPlayer::TakeFrames(bool ownerKeepsThem) {
    // When ownerKeepsThem is true, releaseFrames forgets the chain without deleting it; the flag
    // resets on each release.
    ownerKeepsFrames_ = ownerKeepsThem;
    state_.paused = false;
    updateButtons();
}

void PreviewPlayer::releaseFrames() {
    if (frames_ && !ownerKeepsFrames_)
        KPXDeleteImage(frames_);
    frames_ = 0;
    ownerKeepsFrames_ = false;
    KPXDeleteImage(canvas_);
    canvas_ = 0;
    shown_ = QImage();
    drawn_ = -100;
    // Resets the whole playback state along with the frames.
    state_ = kfm::shell::PlaybackState{};
}

void PreviewPlayer::sizeToCanvas() {
    if (style_ & NoResize)
        return;
    const int width = canvas_ ? KPXWidth(canvas_) : 0;
    const int height = canvas_ ? KPXHeight(canvas_) : 0;
    const int bar = toolbar_ ? toolbar_->sizeHint().height() : 0;
    if (width == 0 || height == 0) {
        resize(kEmptySize, kEmptySize);
        return;
    }
    // Example: a 40 x 30 canvas with a toolbar hint of 60 x 24 gives 60 x 60.
    resize(std::max(width + kBorder, toolbar_ ? toolbar_->sizeHint().width() : 0),
           height + bar + kBorder);
}

// -------------------- Playback

void PreviewPlayer::onTick() {
    const kfm::shell::TickResult result = kfm::shell::Tick(state_, clock_.elapsed() + 1);
    if (result.ended) {
        updateButtons();
        // The end command goes to commandWindow_ when set, else to the top-level window, but never
        // when it is -1 or when the target is this widget.
        MessageTarget* target =
            commandWindow_ ? commandWindow_ : dynamic_cast<MessageTarget*>(window());
        if (endCommand_ != -1 && target != this)
            SendMessageTo(target, WM_COMMAND, static_cast<WPARAM>(endCommand_), 0);
    }
    if (result.frameShown)
        showCurrentFrame();
}

void PreviewPlayer::showCurrentFrame() {
    // The picture alone, painted at once: every frame stepped to is shown, without a paint
    // request going through the event queue.
    repaint(pictureRect());
    updateButtons();
    // The counter and the notification both count frames from 1.
    setCounter(QStringLiteral("%1/%2").arg(state_.current + 1).arg(state_.frameCount));
    if (notifyWindow_)
        SendMessageTo(notifyWindow_, notifyMessage_, 0, state_.current + 1);
}

void PreviewPlayer::afterTransport() {
    // The transport leaves the state one step before the wanted frame: step now.
    onTick();
    updateButtons();
}

void PreviewPlayer::Play() {
    kfm::shell::Play(state_);
    updateButtons();
}

void PreviewPlayer::Pause() {
    kfm::shell::Pause(state_);
    updateButtons();
}

void PreviewPlayer::SetStretch(bool stretch) {
    stretch_ = stretch;
    if (stretchButton_)
        stretchButton_->setChecked(stretch);
    update();
}

void PreviewPlayer::FirstFrame() {
    kfm::shell::FirstFrame(state_);
    afterTransport();
}

void PreviewPlayer::PreviousFrame() {
    kfm::shell::PreviousFrame(state_);
    afterTransport();
}

void PreviewPlayer::NextFrame() {
    kfm::shell::NextFrame(state_);
    afterTransport();
}

void PreviewPlayer::LastFrame() {
    kfm::shell::LastFrame(state_);
    afterTransport();
}

void PreviewPlayer::GoToFrame(int frame) {
    // GoToFrame takes a 1-based frame; the state counts from 0.
    kfm::shell::ShowFrame(state_, frame - 1);
    afterTransport();
}

void PreviewPlayer::PlayRange(int first, int last) {
    kfm::shell::PlayRange(state_, first, last);
    // Shows the range's frame at once, not through afterTransport's extra tick.
    showCurrentFrame();
}

void PreviewPlayer::SetEndless(bool endless) {
    kfm::shell::SetEndless(state_, endless);
}

void PreviewPlayer::SetNotify(MessageTarget* window, UINT message) {
    notifyWindow_ = window;
    notifyMessage_ = message;
}

void PreviewPlayer::StartTicker() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(kTickerMs);
}

void PreviewPlayer::SetBackground(COLORREF colour) {
    background_ = colour;
    // The canvas is composed onto this colour, so a change forces a full recompose.
    drawn_ = -100;
    update();
}

void PreviewPlayer::updateButtons() {
    if (playButton_)
        playButton_->setChecked(!state_.paused);
}

void PreviewPlayer::setCounter(const QString& text) {
    counterText_ = text;
    // A count that follows the one shown within kCounterMs waits for the timer, which shows the
    // latest.
    if (!counterTimer_.isActive())
        showCounterText();
}

void PreviewPlayer::showCounterText() {
    // An unchanged text returns without restarting the timer. Example: counts set within 20 ms of
    // a shown one are only stored, and the timer's shot shows the latest of them.
    if (!counter_ || counter_->text() == counterText_)
        return;
    counter_->setText(counterText_);
    counterTimer_.start(kCounterMs);
}

QString PreviewPlayer::CounterText() const {
    // Without a toolbar there is no counter, and the text reads as empty.
    return counter_ ? counterText_ : QString();
}

// -------------------- Messages

LRESULT PreviewPlayer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kLoadFile:
        // lParam must point to a local 8-bit path string.
        return LoadFile(QString::fromLocal8Bit(reinterpret_cast<const char*>(lParam))) ? 1 : 0;
    case kPlay:
        Play();
        return 1;
    case kPause:
        Pause();
        return 1;
    case kStretch:
        SetStretch(lParam != 0);
        return 1;
    case kIsPaused:
        return IsPaused() ? 1 : 0;
    case kFirstFrame:
        FirstFrame();
        return 1;
    case kPreviousFrame:
        PreviousFrame();
        return 1;
    case kNextFrame:
        NextFrame();
        return 1;
    case kLastFrame:
        LastFrame();
        return 1;
    case kFrameCount:
        return FrameCount();
    case kCurrentFrame:
        return CurrentFrame();
    case kTakeFrames:
        TakeFrames(lParam != 0);
        return 1;
    case kEndCommand:
        SetEndCommand(static_cast<int>(lParam));
        return 1;
    case kStartTicker:
        StartTicker();
        return 1;
    case kBackground:
        SetBackground(static_cast<COLORREF>(lParam));
        return 1;
    case kTotalTime:
        return TotalTime();
    case kNotify:
        SetNotify(reinterpret_cast<MessageTarget*>(wParam), static_cast<UINT>(lParam));
        return 1;
    case kGoToFrame:
        GoToFrame(static_cast<int>(lParam));
        return 1;
    case kPlayRange:
        PlayRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case kElapsedTime:
        return ElapsedTime();
    case kEndless:
        // Only exactly 1 turns endless play on; any other value turns it off.
        SetEndless(lParam == 1);
        return 1;
    case WM_COMMAND:
        // The command id is in the low word of wParam.
        switch (static_cast<UINT>(wParam & 0xFFFF)) {
        case kCmdFramesLoaded:
            // lParam carries the chain handle.
            return SetFrames(static_cast<KpxHandle>(lParam)) ? 1 : 0;
        case kCmdPlayButton:
            // Toggles the flag directly instead of going through Play or Pause.
            state_.paused = !state_.paused;
            updateButtons();
            return 1;
        case kCmdStretchButton:
            SetStretch(!stretch_);
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

bool PreviewPlayer::event(QEvent* event) {
    // Events carrying posted messages are consumed here; all others go to QWidget.
    if (DispatchPostedMessage(event, *this))
        return true;
    return QWidget::event(event);
}

// -------------------- Painting and input

QRect PreviewPlayer::pictureArea() const {
    const int bar = toolbar_ ? toolbar_->height() : 0;
    // The picture area is everything below the toolbar.
    return rect().adjusted(0, bar, 0, 0);
}

QRect PreviewPlayer::pictureRect() const {
    const QRect area = pictureArea();
    // When stretched, the picture fills the area; otherwise it keeps the canvas size, centred, and
    // may overhang the area.
    if (stretch_ || !canvas_)
        return area;
    QRect picture(0, 0, KPXWidth(canvas_), KPXHeight(canvas_));
    picture.moveCenter(area.center());
    return picture;
}

COLORREF PreviewPlayer::backgroundColour() const {
    return background_ == kSystemBackground ? toColorRef(palette().color(QPalette::Base))
                                            : background_;
}

bool PreviewPlayer::composeCanvas() {
    // While frames still arrive, only those in the chain so far can be drawn.
    const int available = state_.loading ? KPXGetImageFramesNum(frames_) : state_.frameCount;
    // A current frame past those available draws the last available one; with none available,
    // target is -1.
    const int target = std::min(state_.current, available - 1);
    if (!canvas_ || target < 0 || target == drawn_)
        return false;
    const COLORREF colour = backgroundColour();
    // Example: with drawn_ 3, target 4 draws frame 4 onto the existing canvas; target 2 clears the
    // canvas to the background and renders frames up to 2 from scratch.
    if (target == drawn_ + 1) {
        KPXStretchBltFrame(canvas_, 0, 0, KPXWidth(canvas_), KPXHeight(canvas_), frames_, target, 0,
                           0, 0, 0, 0, 0, 0, colour, 0);
    } else {
        KPXFillImageByRGBColor(canvas_, colour);
        KPXRenderFrames(frames_, canvas_, 0, 0, 0, target, colour, 0, 1);
    }
    drawn_ = target;
    return true;
}

void PreviewPlayer::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = pictureArea();
    const QColor background = toQColor(backgroundColour());
    // Without a canvas only the background is filled; the empty-preview text appears only when
    // there are no frames at all.
    if (!frames_ || !canvas_) {
        painter.fillRect(area, background);
        if (!frames_)
            painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop,
                             ResourceString(kfm5res::IDS_PREVIEW_EMPTY));
        return;
    }
    // A new composition makes the cached RGB32 copy stale.
    if (composeCanvas())
        shownCurrent_ = false;
    if (stretch_) {
        painter.fillRect(area, background);
        painter.drawImage(area, shownPicture());
        return;
    }
    const QRect target = pictureRect();
    // The background only around the picture, which covers the rest, where it is to be painted:
    // a new frame repaints the picture alone.
    const QRegion around = (QRegion(area) - QRegion(target)) & event->region();
    for (const QRect& part : around)
        painter.fillRect(part, background);
    // Falls back to the cached copy when the direct path does not apply.
    if (!paintCanvasDirectly(painter, target))
        painter.drawImage(target.topLeft(), shownPicture());
}

const QImage& PreviewPlayer::shownPicture() {
    // The canvas is converted only when it changed or no copy exists yet.
    if (!shownCurrent_ || shown_.isNull())
        KpxImageView(canvas_).uprightRgb32(shown_);
    shownCurrent_ = true;
    return shown_;
}

bool PreviewPlayer::paintCanvasDirectly(QPainter& painter, const QRect& target) const {
    // At 1:1 the canvas rows are turned and widened straight into the pixels the painter paints
    // on, instead of into a picture of their own that is then copied there.
    QPoint at;
    QImage* pixels = directTarget(painter, target, &at);
    if (!pixels)
        return false;
    const KpxImageView view(canvas_);
    // The stored rows must match the target exactly; directTarget has already made sure the target
    // lies inside the image.
    if (view.storedRows().size() != target.size())
        return false;
    painter.beginNativePainting();
    const qsizetype stride = pixels->bytesPerLine();
    // Byte offset of the target's top-left pixel at four bytes per pixel. Example: at (10, 5) with
    // a stride of 400, that is 2000 + 40 = 2040.
    const bool written =
        view.uprightRgb32Into(pixels->bits() + at.y() * stride + at.x() * qsizetype(4), stride);
    painter.endNativePainting();
    return written;
}

void PreviewPlayer::keyPressEvent(QKeyEvent* event) {
    // Escape, Return and Enter close the window, whether or not the key then goes on to the
    // parent.
    const bool closing = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter;
    if (closing)
        close();
    // Keys go on to the parent unless the style keeps them.
    if (style_ & KeepInput)
        event->accept();
    else
        event->ignore();
}

void PreviewPlayer::mousePressEvent(QMouseEvent* event) {
    if (style_ & KeepInput)
        event->accept();
    else
        event->ignore();
}

void PreviewPlayer::mouseReleaseEvent(QMouseEvent* event) {
    if (style_ & KeepInput)
        event->accept();
    else
        event->ignore();
}

void PreviewPlayer::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; a load in progress stops with the frames it has.
    StopLoading();
    event->accept();
}

} // namespace kfm::ui
