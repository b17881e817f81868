#include "StatusPanel.h"

#include "Kfm5ResourceIds.h"
#include "ProgramState.h"
#include "ResourceAccess.h"
#include "ShellServices.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace kfm::ui {

namespace {

constexpr int kLeastCounterWidth = 50;
// Ids of the progress display's controls.
constexpr int kLabelId = 65535;
constexpr int kProgressBarId = 1238;

QString objectNameFor(int id) {
    return QStringLiteral("ID_%1").arg(id);
}

} // namespace

StatusPanel::StatusPanel(QStatusBar* bar)
    : bar_(bar), idle_(new QLabel(bar)), counter_(new QLabel(bar)) {
    // The idle text sits in the message pane under the prompts, which hide it while shown.
    bar_->addWidget(idle_, 1);
    counter_->setObjectName(objectNameFor(kfm5res::ID_INDICATOR_FRAMES));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setFrameShape(QFrame::Panel);
    counter_->setFrameShadow(QFrame::Sunken);
    bar_->addPermanentWidget(counter_);
    SetFrameCounter(QStringLiteral(" "));
    ShowIdleMessage();
}

void StatusPanel::ShowIdleMessage() {
    idle_->setText(ResourceString(kfm5res::AFX_IDS_IDLEMESSAGE));
    bar_->clearMessage();
}

void StatusPanel::ShowNote(const QString& text) {
    idle_->setText(text);
    if (!active_)
        bar_->clearMessage();
}

QString StatusPanel::MessageText() const {
    const QString prompt = bar_->currentMessage();
    return prompt.isEmpty() ? idle_->text() : prompt;
}

void StatusPanel::SetFrameCounter(const QString& text) {
    if (counter_->text() == text)
        return;
    counter_->setText(text);
    const int width = counter_->fontMetrics().horizontalAdvance(text) + 8;
    counter_->setMinimumWidth(std::max(kLeastCounterWidth, width));
}

int StatusPanel::percentOf(int position) const {
    return total_ > 0 ? position * 100 / total_ : 100;
}

QString StatusPanel::captionText(int position) const {
    return FromCodePage1252(FormatText(caption_, {std::to_string(percentOf(position))}));
}

void StatusPanel::BeginProgress(UINT captionId, int total) {
    if (active_)
        return;
    active_ = true;
    total_ = total;
    position_ = 0;
    stepCounter_ = 0;
    barValue_ = 0;
    caption_ = ResourceText(captionId);
    // The display is made and shown once the operation has gone on for a while (see moveBar):
    // an operation shorter than that ends without it.
    painted_ = false;
    lastPaint_.start();
}

void StatusPanel::makeDisplay() {
    // The message pane makes way: a blank message hides the idle text under the display.
    bar_->showMessage(QStringLiteral(" "));
    const QString text = captionText(barValue_);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QSize textSize = QFontMetrics(font).size(Qt::TextSingleLine, text);
    const QRect client = bar_->rect();
    label_ = new QLabel(text, bar_);
    label_->setObjectName(objectNameFor(kLabelId));
    label_->setFont(font);
    label_->setGeometry(
        QRect(QPoint(5, client.top() + (client.height() - textSize.height()) / 2 + 1),
              QPoint(textSize.width() + 15, client.bottom())));
    progress_ = new QProgressBar(bar_);
    progress_->setObjectName(objectNameFor(kProgressBarId));
    progress_->setTextVisible(false);
    // Nor does the bar work a text out at every step (Qt does, to tell whether it must repaint).
    progress_->setFormat(QString());
    progress_->setRange(0, std::max(total_, 0));
    progress_->setValue(barValue_);
    // The bar ends 3 pixels before the frame counter pane.
    const int paneLeft = counter_->isVisible() ? counter_->geometry().left() : client.right();
    const int right = std::min(textSize.width() + 217, paneLeft - 3);
    progress_->setGeometry(
        QRect(QPoint(textSize.width() + 17, client.top() + 4),
              QPoint(std::max(right, textSize.width() + 18), client.bottom() - 2)));
}

void StatusPanel::paintDisplay() {
    if (!painted_) {
        makeDisplay();
        label_->show();
        progress_->show();
        label_->raise();
        progress_->raise();
        label_->repaint();
        progress_->repaint();
    } else {
        label_->repaint();
        progress_->setValue(barValue_); // paints the bar when the value moves it a pixel
    }
    painted_ = true;
    lastPaint_.start();
}

void StatusPanel::StepProgress(WPARAM position) {
    const int next = position ? static_cast<int>(position) : position_ + 1;
    stepCounter_ = next;
    const int granularity = std::max(1, g_Progress.stepDivisor);
    if (next % granularity == 0)
        moveBar(next);
    else if (next >= total_)
        moveBar(total_);
    position_ = next;
}

void StatusPanel::moveBar(int position) {
    if (!active_)
        return;
    const int value = std::min(position, total_);
    if (total_ > 0 && value != barValue_) {
        // The percentage changes at most a hundred times, however many steps there are. A shown
        // bar takes its value when the display is painted: QProgressBar paints itself at once
        // for every value that moves it a pixel.
        const bool percentChanges = percentOf(value) != percentOf(barValue_);
        barValue_ = value;
        if (painted_ && percentChanges)
            label_->setText(captionText(barValue_));
    } else if (painted_) {
        return; // the display shows what it would paint
    }
    // A long operation paints the display itself, as it does not return to the event loop:
    // first when it has gone on for the interval, then at most once an interval and at its last
    // step; between such paints the change waits for the next one or for the loop.
    constexpr qint64 kPaintIntervalMs = 40;
    const bool lastStepShown = position >= total_ && painted_;
    if (!lastStepShown && lastPaint_.isValid() && lastPaint_.elapsed() < kPaintIntervalMs)
        return;
    paintDisplay();
}

void StatusPanel::EndProgress() {
    const bool shown = painted_;
    delete label_;
    delete progress_;
    active_ = false;
    painted_ = false;
    ShowIdleMessage();
    // A display that was shown goes at once.
    if (shown)
        bar_->repaint();
}

} // namespace kfm::ui
