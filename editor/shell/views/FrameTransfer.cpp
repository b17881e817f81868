/*
 * Carries frames in and out of drag-and-drop and clipboard mime data. FramesMimeData keeps the
 * dragged frames and the widget they came from. When another program asks for data, retrieveData
 * writes the frames that have an image into the clipboard block format as bytes. FramesFromDrop
 * tries four sources in order and stops at the first that gives frames: this program's own mime
 * object, the private format's bytes, dropped local files (imported through the document), and
 * finally a plain image flattened onto the animation's background colour.
 */
#include "FrameTransfer.h"

#include "Bitra5Qt.h"
#include "ClipboardFramesBlock.h"
#include "FrameRoom.h"
#include "GIFAnimDoc.h"
#include "ProgramState.h"
#include "StripEdits.h"
#include "clipboard/DropFiles.h"
#include "memory/GlobalMemory.h"

#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <cstring>

namespace kfm::ui {

namespace {

// A new 24-bit image of the picture; transparent parts show the animation's background colour.
KpxHandle imageFromPicture(const QImage& picture) {
    // A null picture, or one wider or taller than 65535 pixels, gives handle 0, meaning no image.
    if (picture.isNull() || picture.width() > 65535 || picture.height() > 65535)
        return 0;
    // The picture is painted over the background colour into an RGB32 image, so its alpha is
    // flattened and the result is opaque.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    const COLORREF bk = g_Settings.animBkColor;
    opaque.fill(QColor(GetRValue(bk), GetGValue(bk), GetBValue(bk)));
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    return KPXCreateImageFromQImage(opaque);
}

FrameList framesOfFiles(const std::vector<std::string>& paths, CGIFAnimDoc* document) {
    FrameList frames;
    // With no paths or no document, the result is an empty list.
    if (paths.empty() || !document)
        return frames;
    // The document imports from a drop-files block built from the paths; the block is freed after
    // the import, whether or not the import returned frames.
    const HGLOBAL block = MakeDropFilesBlock(paths);
    if (std::unique_ptr<FrameList> imported = document->ImportDroppedFiles(block))
        frames.splice(frames.end(), *imported);
    GlobalFree(block);
    return frames;
}

} // namespace

QString FramesMimeType() {
    return QString::fromLatin1(kPrivateClipboardMimeType);
}

FramesMimeData::FramesMimeData(const QWidget* source, FrameList frames)
    : source_(source), frames_(std::move(frames)) {}

QStringList FramesMimeData::formats() const {
    return {FramesMimeType()};
}

bool FramesMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == FramesMimeType();
}

QVariant FramesMimeData::retrieveData(const QString& mimeType, QMetaType) const {
    if (mimeType != FramesMimeType())
        return QVariant();
    // Other programs (another running editor) receive the frames as the clipboard block.
    std::vector<const CObjFrame*> frames;
    // Frames without an image are left out of the block.
    for (const CObjFrame& frame : frames_)
        if (frame.GetImage())
            frames.push_back(&frame);
    const auto block = WriteClipboardFramesBlock(frames);
    // If writing the block fails, the data is an empty byte array rather than an invalid variant.
    if (!block)
        return QVariant(QByteArray());
    return QVariant(QByteArray(reinterpret_cast<const char*>(block->data()),
                               static_cast<qsizetype>(block->size())));
}

bool OffersFrames(const QMimeData& data) {
    // Any of these formats counts as an offer. FramesFromDrop can still return nothing, for
    // example for URLs that are not local files.
    return data.hasFormat(FramesMimeType()) || data.hasImage() || data.hasUrls();
}

bool IsDragFrom(const QMimeData& data, const QWidget* strip) {
    // Only this program's own mime object from the same strip widget counts. Data coming from
    // another process is never a FramesMimeData.
    const auto* frames = qobject_cast<const FramesMimeData*>(&data);
    return frames && strip && frames->Source() == strip;
}

std::vector<std::string> DroppedLocalFiles(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

HGLOBAL MakeDropFilesBlock(const std::vector<std::string>& paths) {
    return kfm::clipboard::makeDropFilesBlock(paths);
}

FrameList FramesFromDrop(const QMimeData& data, CGIFAnimDoc* document) {
    // A drop within this process returns the held frames directly, with no round trip through
    // bytes.
    if (const auto* own = qobject_cast<const FramesMimeData*>(&data))
        return own->Frames();
    if (data.hasFormat(FramesMimeType())) {
        const QByteArray bytes = data.data(FramesMimeType());
        const std::span block(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()));
        // Frames whose pictures do not fit are refused whole, with the counts.
        if (!ImagesFit(CountClipboardFramesImages(block)))
            return {};
        // An empty read falls through to the files and the image below.
        auto read = ReadClipboardFramesBytes(block);
        if (!read.frames->empty())
            return std::move(*read.frames);
    }
    // Dropped files take precedence over image data; the image is used only when no file gave
    // frames.
    FrameList frames = framesOfFiles(DroppedLocalFiles(data), document);
    if (!frames.empty() || !data.hasImage())
        return frames;
    // A handle of 0, from an empty or oversized image, adds no frame.
    if (const KpxHandle image = imageFromPicture(qvariant_cast<QImage>(data.imageData())))
        frames.push_back(kfm::shell::FrameFromImage(image));
    return frames;
}

} // namespace kfm::ui
