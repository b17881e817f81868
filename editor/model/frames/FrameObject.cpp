/*
 * Implements the editor's frame, which owns up to three library image handles (base, rendered and
 * mask) and four optional object records; copying a frame makes new handles and copies each held
 * record, so each copy deletes only its own. Frame information moves both ways between a frame and
 * its images. PutFrameInfo and copyFrom write it into an image through pointers to the frame's own
 * strings and records, and UpdateFromImageInfo reads it back and then frees the library's heap
 * copies. MakeFrameInfo builds a free-standing FrameInfo whose parts the caller releases with
 * FreeFrameParts.
 */
#include "FrameObject.h"

#include "Bitra5.h"
#include "Geometry.h"
#include "ObjectRecordCompare.h"
#include "PackedRows.h"
#include "SizeLimits.h"

#include <cstdlib>
#include <cstring>

namespace {

// Source of frame ids: each constructed frame takes the next value, while copies keep their
// source's id until TakeNewId draws a fresh one.
std::int32_t frameIdCounter = 0;

// Texts of a FrameInfo live in malloc memory, as the library hands them out.
char* heapCopy(const std::string& text) {
    // Returns null when memory is short; FreeFrameParts releases the result with std::free, so it
    // must come from malloc rather than new.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// An image of fewer than 8 bits per pixel as a new 8-bit image on its own palette.
std::uint16_t copyAsEightBit(KpxHandle source) {
    const int width = KPXWidth(source);
    const int height = KPXHeight(source);
    const int bpp = KPXbpp(source);
    // Returns 0 without touching the source when the library cannot make the target; the source
    // stays owned by the caller.
    const KpxHandle target = KPXCreateImage(width, height, 8);
    if (!target)
        return 0;
    const BITMAPINFO* sourceInfo = KPXGetBitmapInfoHeader(source);
    BITMAPINFO* targetInfo = KPXGetBitmapInfoHeader(target);
    const std::uint8_t* in = KPXGetBits(source);
    std::uint8_t* out = KPXGetBits(target);
    const int inRow = KPXGetScanBytes(source);
    const int outRow = KPXGetScanBytes(target);
    // Only 1-bit sources get a 2-entry palette; every other depth below 8 copies 16 entries, and
    // the rest of the 256 are zeroed.
    const int colors = bpp == 1 ? 2 : 16;
    for (int i = 0; i < 256; ++i)
        targetInfo->bmiColors[i] = i < colors ? sourceInfo->bmiColors[i] : RGBQUAD{0, 0, 0, 0};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = in + static_cast<std::size_t>(y) * inRow;
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * outRow;
        // Rows are addressed by their scan widths, which can be padded, while each output row gets
        // exactly one byte per pixel.
        kpx::unpackRow(src, bpp, std::span(dst, static_cast<std::size_t>(width)));
    }
    KPXFillDIBColorTable(target);
    return static_cast<std::uint16_t>(target);
}

void deleteImage(std::uint16_t& handle) {
    // Zeroing the handle afterwards makes a second call on the same field do nothing, which
    // FreeContents and copyFrom rely on.
    if (handle)
        KPXDeleteImage(static_cast<KpxHandle>(handle));
    handle = 0;
}

// A copy's object record: the source's when it holds the object, else the record as it comes new.
template <typename Record>
void copyObject(FrameObjectSlot<Record>& to, const FrameObjectSlot<Record>& from, bool held) {
    // `held` is the frame's has-flag, so a record that was deleted but is still held apart is not
    // carried into the copy.
    if (held)
        to = from;
    else
        to.reset();
}

} // namespace

std::int32_t CObjFrame::NormalizeDisposal(std::int32_t d) {
    // For example, 0 gives 1, 4 gives 3, and 2 passes through unchanged.
    if (d == 0)
        return 1;
    if (d == 4)
        return 3;
    return d;
}

CObjFrame::CObjFrame() : id_(frameIdCounter++) {}

void CObjFrame::TakeNewId() {
    id_ = frameIdCounter++;
}

CObjFrame::CObjFrame(std::uint16_t image, int w, int h, int l, int t, int d, int disp,
                     std::uint32_t transp, const char* n, const char* c,
                     const TextObjectRecord* textRecord, const ControlObjectRecord* controlRecord,
                     const VectorObjectRecord* vectorRecord, const NPImageObjectRecord* npRecord,
                     int soft)
    : width(w), height(h), left(HeldPosition(l)), top(HeldPosition(t)), delay(d),
      disposal(NormalizeDisposal(disp)), transparency(transp), name(n ? n : ""),
      comment(c ? c : ""), softAlpha(soft), id_(frameIdCounter++), image_(image) {
    // Each record passed in sets its has-flag here because the Set operations leave the flags
    // alone.
    if (textRecord) {
        hasText = 1;
        SetTextObject(*textRecord);
    }
    if (controlRecord) {
        hasControl = 1;
        SetControlObject(*controlRecord);
    }
    if (vectorRecord) {
        hasVector = 1;
        SetVectorObject(*vectorRecord);
    }
    if (npRecord) {
        hasNPImage = 1;
        SetNPImageObject(*npRecord);
    }
}

// The members start at their defaults (all handles 0), so copyFrom runs on an empty frame and has
// nothing to free first.
CObjFrame::CObjFrame(const CObjFrame& other) : id_(other.id_) {
    copyFrom(other);
}

CObjFrame& CObjFrame::operator=(const CObjFrame& other) {
    // Without this check FreeContents would delete the very images that copyFrom is about to copy.
    if (this == &other)
        return *this;
    FreeContents();
    copyFrom(other);
    return *this;
}

CObjFrame::~CObjFrame() {
    FreeContents();
}

void CObjFrame::FreeContents() {
    deleteImage(image_);
    deleteImage(renderedImage_);
    deleteImage(maskImage_);
    // The object deletes clear the has-flags and the records' large parts, but the slots keep
    // their records.
    DeleteTextObject();
    DeleteVectorObject();
    DeleteControlObject();
    DeleteNPImageObject();
}

void CObjFrame::copyFrom(const CObjFrame& other) {
    id_ = other.id_;
    image_ = 0;
    if (other.image_) {
        const KpxHandle source = static_cast<KpxHandle>(other.image_);
        // A base image below 8 bits per pixel is widened into an 8-bit image instead of being
        // taken with the library; either path can yield 0, which CopyFramesList checks for.
        image_ = KPXbpp(source) < 8 ? copyAsEightBit(source)
                                    : static_cast<std::uint16_t>(KPXCreateImageFrom(source, 1));
    }
    // The rendered image is shared with its own reference, so deleting either frame never
    // releases an image that the other still shows.
    renderedImage_ = other.renderedImage_ ? static_cast<std::uint16_t>(KPXCreateImageFrom(
                                                static_cast<KpxHandle>(other.renderedImage_), 1))
                                          : 0;
    width = other.width;
    height = other.height;
    left = other.left;
    top = other.top;
    delay = other.delay;
    disposal = NormalizeDisposal(other.disposal);
    transparency = other.transparency;
    name = other.name;
    comment = other.comment;
    hasText = other.hasText;
    copyObject(text, other.text, hasText);
    hasControl = other.hasControl;
    copyObject(control, other.control, hasControl);
    hasVector = other.hasVector;
    copyObject(vector, other.vector, hasVector);
    hasNPImage = other.hasNPImage;
    copyObject(npImage, other.npImage, hasNPImage);
    softAlpha = other.softAlpha;
    alphaValue = other.alphaValue;
    objectsAsRead = other.objectsAsRead;
    // Unlike the base and rendered images, the mask is made with flag 0.
    maskImage_ = other.maskImage_ ? static_cast<std::uint16_t>(KPXCreateImageFrom(
                                        static_cast<KpxHandle>(other.maskImage_), 0))
                                  : 0;
    // Writes the copied information into the new base image so that it points at this frame's
    // strings and records, not the source's.
    if (image_) {
        FrameInfo info = infoFromFrame();
        KPXSetImageFramesInfo(static_cast<KpxHandle>(image_), &info);
    }
    selected = other.selected;
    current = other.current;
    reserved1 = other.reserved1;
    reserved2 = other.reserved2;
    marked = other.marked;
    optimised = other.optimised;
}

void CObjFrame::SettleLoadedImage() {
    // If the widening fails, the original is still deleted and the frame ends up with no base
    // image.
    if (image_ && KPXbpp(static_cast<KpxHandle>(image_)) < 8) {
        const std::uint16_t eightBit = copyAsEightBit(static_cast<KpxHandle>(image_));
        deleteImage(image_);
        image_ = eightBit;
    }
    if (image_)
        PutFrameInfo(0);
}

std::uint16_t CObjFrame::SetImage(std::uint16_t image) {
    // The previous handle is returned, not deleted; it becomes the caller's to delete or keep, as
    // DeleteRenderedImages does.
    const std::uint16_t old = image_;
    image_ = image;
    return old;
}

std::uint16_t CObjFrame::SetRenderedImage(std::uint16_t image) {
    const std::uint16_t old = renderedImage_;
    renderedImage_ = image;
    return old;
}

std::uint16_t CObjFrame::SetMaskImage(std::uint16_t image) {
    const std::uint16_t old = maskImage_;
    maskImage_ = image;
    return old;
}

std::uint16_t CObjFrame::GetDisplayImage() const {
    // Soft alpha counts like an object source. With any of them set and no rendered image yet, the
    // base image is still returned.
    const bool objects = hasText || hasControl || hasVector || softAlpha || hasNPImage;
    if (!objects)
        return image_;
    return renderedImage_ ? renderedImage_ : image_;
}

void CObjFrame::SetTextObject(const TextObjectRecord& record) {
    // Reading `text->reserved` through the non-const slot creates the record if it is not yet
    // held, so reserved then comes from a new record.
    const auto reserved = text->reserved;
    text = record;
    text->reserved = reserved; // the reserved bytes are not copied
    // An absent text is replaced by an empty string, so a set text object always has one.
    if (!text->text)
        text->text = std::string();
    text->left = HeldPosition(text->left);
    text->top = HeldPosition(text->top);
    text->shadowXOffset = HeldPosition(text->shadowXOffset);
    text->shadowYOffset = HeldPosition(text->shadowYOffset);
}

void CObjFrame::GetTextObject(TextObjectRecord& out) const {
    out = text;
}

void CObjFrame::DeleteTextObject() {
    hasText = 0;
    // Only a held record is touched, so deleting never creates a record just to clear it.
    if (text.held())
        text->text.reset();
}

void CObjFrame::SetTextAngle(int degrees) {
    SetRotationMatrix(degrees, text->matrix[0], text->matrix[1], text->matrix[2], text->matrix[3]);
}

int CObjFrame::GetTextAngle() const {
    return GetRotationAngle(text->matrix[0], text->matrix[1], text->matrix[2], text->matrix[3]);
}

void CObjFrame::FlipTextObject(int flags) {
    // Only the two diagonal entries of the matrix are passed on to be flipped.
    FlipSigns(flags, text->matrix[0], text->matrix[3]);
}

void CObjFrame::SetControlObject(const ControlObjectRecord& record) {
    control = record;
}
void CObjFrame::GetControlObject(ControlObjectRecord& out) const {
    out = control;
}

void CObjFrame::DeleteControlObject() {
    hasControl = 0;
    if (!control.held())
        return;
    control->text.reset();
    control->caption.reset();
}

void CObjFrame::SetVectorObject(const VectorObjectRecord& record) {
    vector = record;
    vector->left = HeldPosition(vector->left);
    vector->top = HeldPosition(vector->top);
}
void CObjFrame::GetVectorObject(VectorObjectRecord& out) const {
    out = vector;
}

void CObjFrame::DeleteVectorObject() {
    hasVector = 0;
    if (vector.held())
        vector->metafile.reset(nullptr);
}

void CObjFrame::SetVectorAngle(int degrees) {
    SetRotationMatrix(degrees, vector->matrix[0], vector->matrix[1], vector->matrix[2],
                      vector->matrix[3]);
}

int CObjFrame::GetVectorAngle() const {
    return GetRotationAngle(vector->matrix[0], vector->matrix[1], vector->matrix[2],
                            vector->matrix[3]);
}

void CObjFrame::FlipVectorObject(int flags) {
    FlipSigns(flags, vector->matrix[0], vector->matrix[3]);
}

int CObjFrame::IsVectorMirrored() const {
    return IsMatrixMirrored(vector->matrix[0], vector->matrix[1], vector->matrix[2],
                            vector->matrix[3]);
}

void CObjFrame::SetNPImageObject(const NPImageObjectRecord& record) {
    npImage = record;
}
void CObjFrame::GetNPImageObject(NPImageObjectRecord& out) const {
    out = npImage;
}

void CObjFrame::DeleteNPImageObject() {
    hasNPImage = 0;
    if (!npImage.held())
        return;
    npImage->pixels24.clear();
    npImage->alpha.clear();
    npImage->maskPixels.clear();
    npImage->pixels8.clear();
    npImage->palette.clear();
}

// The pointers lead into this frame's own strings and slots, so the result must not outlive a
// change to the frame, and it is never freed with FreeFrameParts.
FrameInfo CObjFrame::infoFromFrame() {
    FrameInfo info{};
    info.width = -1;
    info.height = -1;
    info.left = left;
    info.top = top;
    info.delay = delay;
    info.disposal = NormalizeDisposal(disposal);
    info.transparency = transparency;
    info.name = FrameInfoText(name);
    info.comment = FrameInfoText(comment);
    // `&*text` on this non-const slot creates the record if needed, but only when hasText is set.
    info.textObject = hasText ? &*text : nullptr;
    info.controlObject = hasControl ? &*control : nullptr;
    info.vectorObject = hasVector ? &*vector : nullptr;
    info.npImageObject = hasNPImage ? &*npImage : nullptr;
    info.keepTransparency = softAlpha;
    return info;
}

int CObjFrame::PutFrameInfo(int useRendered) {
    // This rewrites the frame's own disposal, not just the copy sent to the library.
    if (disposal == 4)
        disposal = 3;
    FrameInfo info = infoFromFrame();
    // For example, with useRendered 1 but no rendered image, the information goes to the base
    // image.
    const std::uint16_t target = (useRendered && renderedImage_) ? renderedImage_ : image_;
    return KPXSetImageFramesInfo(static_cast<KpxHandle>(target), &info);
}

int CObjFrame::GetFrameInfo(FrameInfo& out) const {
    const int result = KPXGetImageFramesInfo(static_cast<KpxHandle>(image_), &out);
    // The library's stored value is replaced by the frame's own softAlpha.
    out.keepTransparency = softAlpha;
    return result;
}

void CObjFrame::UpdateFromImageInfo() {
    if (!image_)
        return;
    FrameInfo info{};
    // Without an image, or when the library cannot read the information, the frame is left
    // unchanged.
    if (!KPXGetImageFramesInfo(static_cast<KpxHandle>(image_), &info))
        return;
    width = info.width;
    height = info.height;
    left = HeldPosition(info.left);
    top = HeldPosition(info.top);
    delay = info.delay;
    disposal = NormalizeDisposal(info.disposal);
    transparency = info.transparency;
    name = info.name ? info.name : "";
    comment = info.comment ? info.comment : "";
    DeleteTextObject();
    // Each slot is emptied after its delete so that no earlier field survives a record from the
    // image.
    text.reset();
    if (info.textObject) {
        SetTextObject(*info.textObject);
        hasText = 1;
    }
    DeleteControlObject();
    control.reset();
    if (info.controlObject) {
        SetControlObject(*info.controlObject);
        hasControl = 1;
    }
    DeleteVectorObject();
    vector.reset();
    if (info.vectorObject) {
        SetVectorObject(*info.vectorObject);
        hasVector = 1;
    }
    DeleteNPImageObject();
    npImage.reset();
    if (info.npImageObject) {
        SetNPImageObject(*info.npImageObject);
        hasNPImage = 1;
    }
    softAlpha = info.keepTransparency;
    alphaValue = 0;
    deleteImage(maskImage_);
    // Runs last because the Set operations above have already copied the records; mask 0 frees
    // every heap part the library handed out.
    FreeFrameParts(info, 0);
}

char* FrameInfoText(const std::string& text) {
    return text.empty() ? nullptr : const_cast<char*>(text.c_str());
}

void CObjFrame::MakeFrameInfo(FrameInfo& out) const {
    // Unlike infoFromFrame, this carries the frame's real width and height and its disposal
    // unnormalized. An empty name still gets a one-byte heap string rather than null.
    out = FrameInfo{};
    out.width = width;
    out.height = height;
    out.left = left;
    out.top = top;
    out.delay = delay;
    out.disposal = disposal;
    out.transparency = transparency;
    out.name = heapCopy(name);
    out.comment = heapCopy(comment);
    out.textObject = hasText ? new TextObjectRecord(text) : nullptr;
    out.controlObject = hasControl ? new ControlObjectRecord(control) : nullptr;
    out.vectorObject = hasVector ? new VectorObjectRecord(vector) : nullptr;
    out.npImageObject = hasNPImage ? new NPImageObjectRecord(npImage) : nullptr;
    out.keepTransparency = softAlpha;
}

bool CObjFrame::IsEqual(const CObjFrame& other) const {
    using kfm::records::recordsEqual;
    // The id takes part, so two frames built separately from the same image never compare equal.
    if (id_ != other.id_ || image_ != other.image_ || width != other.width ||
        height != other.height || left != other.left || top != other.top || delay != other.delay ||
        transparency != other.transparency || name != other.name || comment != other.comment ||
        disposal != other.disposal)
        return false;
    if (hasText != other.hasText || (hasText && !recordsEqual(text, other.text)))
        return false;
    if (hasControl != other.hasControl || (hasControl && !recordsEqual(control, other.control)))
        return false;
    if (hasVector && !recordsEqual(vector, other.vector))
        return false;
    if (softAlpha != other.softAlpha || alphaValue != other.alphaValue)
        return false;
    if (hasNPImage && !recordsEqual(npImage, other.npImage))
        return false;
    return true;
}

void FreeFrameParts(FrameInfo& info, int mask) {
    if (mask == 0)
        mask = 127;
    if (mask & 1) {
        std::free(info.name);
        info.name = nullptr;
    }
    if (mask & 2) {
        std::free(info.comment);
        info.comment = nullptr;
    }
    if (mask & 4) {
        delete info.textObject;
        info.textObject = nullptr;
    }
    if (mask & 8) {
        delete info.controlObject;
        info.controlObject = nullptr;
    }
    if (mask & 16) {
        delete info.vectorObject;
        info.vectorObject = nullptr;
    }
    if (mask & 32) {
        delete info.npImageObject;
        info.npImageObject = nullptr;
    }
}

void HandTextObjectToFrame(CObjFrame& frame, const TextObjectRecord& record) {
    // Deleting first clears the old text and the flag, and the flag is set again only once the
    // record is in.
    frame.DeleteTextObject();
    frame.SetTextObject(record);
    frame.hasText = 1;
}
