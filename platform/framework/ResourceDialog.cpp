/*
 * Supplies the helpers behind resource-built dialogs: strings are read from a resource module and
 * widened byte by byte through that module's character set, and settings under a section are read
 * and written as ANSI bytes. DialogKit keeps a dialog's controls by id along with its section.
 * PreviewRefresh waits for requests to settle, runs a job on a single worker thread and hands the
 * result back to the owner's thread, where only the newest request's result is applied.
 * ResourceDialog and ResourcePage take their window title from the string that shares their
 * template id.
 */
#include "framework/ResourceDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include "registry/RegistryHelpers.h"
#include "resources/ResourceLibrary.h"
#include "text/TextFont.h"

namespace kfm::ui {

namespace {

constexpr int kAnsiCharset = 0;

// Each byte's character goes straight into the text (as a surrogate pair beyond the BMP), with
// no text of its own.
QString fromCharset(const std::string& bytes, int charset) {
    QString text;
    // One UTF-16 unit per byte; a character beyond the BMP takes two, and the string grows for
    // them.
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const char32_t code = kfm::text::unicodeOfByte(static_cast<std::uint8_t>(c), charset);
        if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(static_cast<char16_t>(code)));
        }
    }
    return text;
}

QString fromAnsi(const std::string& bytes) {
    return fromCharset(bytes, kAnsiCharset);
}

std::string toAnsi(const QString& text) {
    std::string bytes;
    // Each code point is looked up across bytes 1 to 255, so byte 0 is never written and an
    // unmatched character becomes '?'.
    for (const char32_t c : text.toUcs4()) {
        char byte = '?';
        for (int b = 1; b < 256; ++b)
            if (kfm::text::unicodeOfByte(static_cast<std::uint8_t>(b), kAnsiCharset) == c) {
                byte = static_cast<char>(b);
                break;
            }
        bytes.push_back(byte);
    }
    return bytes;
}

} // namespace

void UseDialogStyle() {
    // A style already named "windows" in any case is kept, so repeated calls do not replace the
    // style object.
    if (QStyle* style = QApplication::style();
        style && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)
        return;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
}

QString LibraryText(HINSTANCE module, UINT id) {
    if (!module)
        return {};
    // A code page without a character set of its own reads as 1252 (the ANSI set).
    const int charset = kfm::text::charsetOfCodePage(kfm::resources::codePageOf(module));
    return fromCharset(kfm::resources::loadString(module, id),
                       charset < 0 ? kAnsiCharset : charset);
}

DialogKit::DialogKit(QWidget* owner, UINT templateId, HINSTANCE resources, std::string section)
    : owner_(owner), templateId_(templateId), resources_(resources), section_(std::move(section)) {}

QString DialogKit::text(UINT id, const QString& fallback) const {
    const QString found = LibraryText(resources_, id);
    return found.isEmpty() ? fallback : found;
}

void DialogKit::remember(int id, QWidget* control) {
    if (!control)
        return;
    // Id 1001 gives the name "id1001"; remembering the same id again replaces the map entry.
    control->setObjectName(QStringLiteral("id%1").arg(id));
    controls_[id] = control;
}

QWidget* DialogKit::control(int id) const {
    const auto it = controls_.find(id);
    // An id never remembered gives null.
    return it == controls_.end() ? nullptr : it->second.data();
}

int DialogKit::readInt(const char* name, int defaultValue, int min, int max) const {
    // Without a section nothing is read or written and the default is returned.
    if (section_.empty())
        return defaultValue;
    return ReadRegInt(section_.c_str(), name, defaultValue, min, max);
}

void DialogKit::writeInt(const char* name, int value) const {
    if (!section_.empty())
        WriteRegInt(section_.c_str(), name, value);
}

QString DialogKit::readString(const char* name, const QString& defaultValue) const {
    if (section_.empty())
        return defaultValue;
    // The default goes in as ANSI bytes, so it passes through the same conversion as a stored
    // value.
    const std::string fallback = toAnsi(defaultValue);
    return fromAnsi(ReadRegString(section_.c_str(), name, fallback.c_str()));
}

void DialogKit::writeString(const char* name, const QString& value) const {
    if (!section_.empty())
        WriteRegString(section_.c_str(), name, toAnsi(value).c_str());
}

PreviewRefresh::PreviewRefresh(QObject* parent, int delayMs) : QObject(parent) {
    // Single-shot: each request() restarts the timer, so a burst of requests closer together than
    // delayMs runs the job once, after the last one.
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    // One thread, so a job never overlaps another.
    pool_.setMaxThreadCount(1);
    connect(&timer_, &QTimer::timeout, this, &PreviewRefresh::start);
}

PreviewRefresh::~PreviewRefresh() {
    timer_.stop();
    pool_.waitForDone();
}

void PreviewRefresh::request() {
    // Raising the generation makes the result of any job already running stale.
    ++generation_;
    timer_.start();
}

void PreviewRefresh::requestNow() {
    ++generation_;
    timer_.stop();
    start();
}

bool PreviewRefresh::pending() const {
    return timer_.isActive() || running_ || again_;
}

bool PreviewRefresh::waitUntilIdle(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (pending()) {
        if (deadline.hasExpired())
            return false;
        // Runs the queued finish calls on this thread; without this, running_ would never clear
        // while waiting here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void PreviewRefresh::start() {
    if (running_) {
        // finish starts the job again once the running one returns.
        again_ = true;
        return;
    }
    if (!job_)
        return;
    running_ = true;
    again_ = false;
    const unsigned generation = generation_;
    // The job is copied so the worker never reads job_ while the owner changes it.
    Job job = job_;
    pool_.start([this, generation, job] {
        Apply apply = job();
        // The result comes back through a queued call, so apply, the flags and the signal are
        // touched only on this object's thread.
        QMetaObject::invokeMethod(
            this, [this, generation, apply] { finish(generation, apply); }, Qt::QueuedConnection);
    });
}

void PreviewRefresh::finish(unsigned generation, const Apply& apply) {
    running_ = false;
    // A newer request shows its own result; this one is stale.
    if (generation == generation_ && apply)
        apply();
    if (generation == generation_)
        emit refreshed();
    // A job starts at generation 3, two request() calls raise it to 5, and the timer fires while
    // the job runs, which sets again_; finish(3) then skips apply and refreshed and starts a new
    // run at 5.
    if (again_ || (generation != generation_ && !timer_.isActive())) {
        again_ = false;
        start();
    }
}

ResourceDialog::ResourceDialog(QWidget* parent, UINT templateId, HINSTANCE resources,
                               std::string section)
    : QDialog(parent), kit_(this, templateId, resources, std::move(section)) {
    // An empty string keeps whatever title the dialog already has.
    const QString title = kit_.text(templateId);
    if (!title.isEmpty())
        setWindowTitle(title);
}

ResourcePage::ResourcePage(QWidget* parent, UINT templateId, HINSTANCE resources,
                           std::string section)
    : QWidget(parent), kit_(this, templateId, resources, std::move(section)) {
    const QString title = kit_.text(templateId);
    if (!title.isEmpty())
        setWindowTitle(title);
}

QDialogButtonBox* AddOkCancel(ResourceDialog& dialog, QBoxLayout* rows, const QString& okText,
                              const QString& cancelText) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    if (!okText.isEmpty())
        ok->setText(okText);
    if (!cancelText.isEmpty())
        cancel->setText(cancelText);
    // Enter activates OK.
    ok->setDefault(true);
    dialog.kit().add(IDOK, ok);
    dialog.kit().add(IDCANCEL, cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    rows->addWidget(buttons);
    return buttons;
}

} // namespace kfm::ui
