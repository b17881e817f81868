#pragma once
// The main window's status bar: the message pane with the prompts of menu items and toolbar
// buttons (and the idle text), the frame counter pane, and the progress display of long
// operations (a percentage label and a bar laid over the message pane from begin to end).

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include "types/Win32Types.h"

class QStatusBar;

namespace kfm::ui {

class StatusPanel {
public:
    // Builds the panes into bar (the message pane and the frame counter, id 20046).
    explicit StatusPanel(QStatusBar* bar);

    // Progress (WM_USER + 100, 101, 102). A begin while an operation's progress runs is
    // ignored; steps without one are ignored; position 0 in a step means one more than before.
    // The display is made and shows once the operation has gone on for a moment.
    void BeginProgress(UINT captionId, int total);
    void StepProgress(WPARAM position);
    void EndProgress();
    bool ProgressActive() const { return active_; }

    // Shows the idle text in the message pane (the next command does so before it runs).
    void ShowIdleMessage();
    // Shows text in the message pane in place of the idle text, until the next command runs;
    // prompts of menu items and buttons still cover it while they show.
    void ShowNote(const QString& text);
    // What the message pane shows: a prompt while one shows, else the idle text or the note.
    QString MessageText() const;
    // Sets the frame counter's text; the pane is at least 50 pixels wide.
    void SetFrameCounter(const QString& text);

    // The display's label and bar while it shows (null before and after).
    QLabel* ProgressLabel() const { return label_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QLabel* FrameCounter() const { return counter_; }

private:
    // Moves the bar and rewrites the percentage.
    void moveBar(int position);
    // Makes the display's label and bar over the message pane.
    void makeDisplay();
    // Makes and shows the display (the first time) and paints it now.
    void paintDisplay();
    int percentOf(int position) const;
    QString captionText(int position) const;

    QStatusBar* bar_;
    QLabel* idle_;
    QLabel* counter_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> progress_;
    // Paints of the bar while the event loop does not run: a few a second are enough.
    QElapsedTimer lastPaint_; // since the display began or was last painted
    bool painted_ = false;    // the display shows and has been painted
    bool active_ = false;
    int total_ = 0;
    int position_ = 0;
    int barValue_ = 0; // what the bar shows from its next paint on
    int stepCounter_ = 0;
    std::string caption_;
};

} // namespace kfm::ui
