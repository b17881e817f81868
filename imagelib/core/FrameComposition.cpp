#include "FrameComposition.h"
#include "Bitra5.h"

#include "ColorMatching.h"
#include "Compose.h"
#include "FrameChain.h"
#include "ImageCreation.h"
#include "ImageFill.h"
#include "ImageTable.h"
#include "PixelAccess.h"
#include "Transparency.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::int32_t kRestoreBackground = 2;
constexpr std::int32_t kRestorePrevious = 3;
// A saved canvas area of up to this many bytes stays with the chain after it is restored, to
// take the next area of its size and depth: small frames then compose without allocating. A
// larger one is freed, as its copying costs far more than its allocation.
constexpr std::size_t kSpareAreaBytes = 256 * 1024;

// What a chain keeps in its state holder (its first frame) between calls: the previous frame's
// disposal and rectangle, and the canvas area saved before that frame was drawn. The saved area
// is restored only while the disposal is 3; otherwise it is a spare, or none.
struct ChainState {
    std::int32_t disposal = 0;
    RECT rect{};
    KpxHandle saved = 0;
};

ChainState stateOf(const KpxImageRecord& holder) {
    return {holder.previousDisposal, holder.previousRect,
            static_cast<KpxHandle>(holder.savedBackground)};
}

void writeState(KpxImageRecord& holder, const ChainState& state) {
    holder.previousDisposal = state.disposal;
    holder.previousRect = state.rect;
    holder.savedBackground = state.saved;
}

// A frame and its index in the chain.
struct FramePosition {
    KpxHandle frame = 0;
    int index = 0;
};

struct FrameFacts {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t screenWidth = 0, screenHeight = 0;
    std::int32_t disposal = 0;
    KpxHandle holder = 0;
    KpxHandle next = 0;
    bool transparent = false;
    bool listed = false; // has a transparent list, from which a mask is made when it has none
    KpxHandle mask = 0;
    KpxHandle explicitImage = 0;
    // The list names palette indices only and no mask is cached: the frame is drawn leaving out
    // those indices, with no mask made (a GIF frame's transparent index is such a list).
    bool keyed = false;

    // Drawn through the frame's own 1-bit mask, as it is.
    bool drawsThroughOwnMask() const { return mask && !explicitImage; }
};

FrameFacts factsOf(const KpxImageRecord& record, KpxHandle chain) {
    FrameFacts facts;
    facts.left = record.left;
    facts.top = record.top;
    facts.width = record.width();
    facts.height = record.height();
    facts.screenWidth = record.screenWidth;
    facts.screenHeight = record.screenHeight;
    facts.disposal = record.disposal;
    facts.holder = record.firstFrame ? static_cast<KpxHandle>(record.firstFrame) : chain;
    facts.next = static_cast<KpxHandle>(record.nextFrame);
    facts.transparent = kpx::hasTransparency(record);
    facts.listed = record.transparencyCount > 0;
    facts.mask = static_cast<KpxHandle>(record.maskImage);
    facts.explicitImage = static_cast<KpxHandle>(record.explicitTransparency);
    facts.keyed = facts.listed && kpx::listedIndicesOnly(record, nullptr);
    return facts;
}

// The translation of a palette source onto an 8-bit canvas: nearest colours of the canvas's
// table (a 1-bit source uses the entries 0 and 1).
bool translationFor(const KpxImageRecord& canvas, const KpxImageRecord& source,
                    kpx::IndexTranslation* out) {
    int table[256] = {};
    if (!KPXConvertPaletteTable(KpxInfoView(canvas).get(), KpxInfoView(source).get(), table))
        return false;
    for (std::size_t i = 0; i < out->size(); ++i)
        (*out)[i] = static_cast<std::uint8_t>(table[i] < 0 ? 0 : table[i]);
    return true;
}

// Draws a locked source onto a locked canvas, through an optional 1-bit mask or leaving out the
// skipped indices of a palette source; a palette source on an 8-bit canvas takes the canvas's
// nearest colours.
bool render(KpxImageRecord& canvas, const KpxImageRecord& source, const KpxImageRecord* mask,
            std::int32_t x, std::int32_t y, const kpx::SkippedIndices* skipped = nullptr) {
    kpx::IndexTranslation translation; // every entry written when it is used
    const kpx::IndexTranslation* table = nullptr;
    if (canvas.bitCount() == 8 && source.bitCount() <= 8) {
        if (!translationFor(canvas, source, &translation))
            return false;
        table = &translation;
    }
    return kpx::composeImage(canvas, source, mask, x, y, table, skipped);
}

// Draws an image onto the locked canvas through an optional mask image; nothing when either is
// the canvas or cannot be locked.
void renderImage(KpxImageRecord& canvas, KpxHandle image, KpxHandle mask, std::int32_t x,
                 std::int32_t y) {
    if (image == canvas.id || (mask && mask == canvas.id))
        return;
    kpx::ImageLock source(image, kKpxRead);
    std::optional<kpx::ImageLock> maskLock;
    if (mask)
        maskLock.emplace(mask, kKpxRead);
    if (source && (!mask || *maskLock))
        render(canvas, *source.get(), mask ? maskLock->get() : nullptr, x, y);
}

// The 1-bit mask a GIF viewer sees in an 8-bit transparency image (255 fully transparent): a
// pixel is transparent where its value is 128 or more. Frames with graded transparency (the
// editor gives returned plug-in frames one) would otherwise draw nothing, since the compositor
// takes 1-bit masks only. 0 when the image is no 8-bit image or memory runs out.
KpxHandle maskOfTransparencyImage(KpxHandle transparency) {
    int width = 0;
    int height = 0;
    {
        kpx::ImageLock source(transparency, kKpxRead);
        if (!kpx::hasPixels(source.get()) || source->bitCount() != 8)
            return 0;
        width = source->width();
        height = source->height();
    }
    const KpxHandle mask = KPXCreateImage(width, height, 1);
    kpx::ImageLock target(mask, kKpxWrite);
    kpx::ImageLock source(transparency, kKpxRead);
    if (!kpx::hasPixels(target.get()) || !kpx::hasPixels(source.get())) {
        target.unlock();
        KPXDeleteImage(mask);
        return 0;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = kpx::pictureRow(*source.get(), y);
        std::uint8_t* out = kpx::pictureRow(*target.get(), y);
        for (std::int32_t x = 0; x < width; ++x)
            kpx::setMaskBit(out, x, in[x] >= 128);
    }
    return mask;
}

// The 1-bit mask a frame with an explicit transparency image (or a list whose mask could not be
// made) is drawn through: its mask combined with its explicit image. 0 draws the whole frame.
KpxHandle combinedMask(const FrameFacts& facts) {
    KpxHandle through = KPXCreateMaskCombine(facts.mask, facts.explicitImage, 0);
    if (const KpxHandle bits = maskOfTransparencyImage(through)) {
        KPXDeleteImage(through);
        through = bits;
    }
    return through;
}

bool fitsArea(const KpxImageRecord& image, const kpx::Area& area, int bitCount) {
    return kpx::hasPixels(&image) && image.width() == area.width() &&
           image.height() == area.height() && image.bitCount() == bitCount;
}

std::size_t pixelBytesOf(const KpxImageRecord& image) {
    return static_cast<std::size_t>(image.height()) * image.rowBytes();
}

// Copies an area of an image (the canvas), with its colour table, into an image of its size.
void copyCanvasArea(const KpxImageRecord& canvas, const kpx::Area& area, KpxImageRecord& target) {
    std::memcpy(target.writableColors(), canvas.colors(),
                sizeof(RGBQUAD) * std::min(canvas.colorCount(), target.colorCount()));
    kpx::copyArea(canvas, area.left, area.top, target, 0, 0, area.width(), area.height());
}

// A new image holding the given area of an image (clipped to it), with its colour table.
KpxHandle copyOfArea(KpxHandle image, const kpx::Area& wanted) {
    kpx::ImageLock source(image, kKpxRead);
    if (!source || !source->info || !source->bits)
        return 0;
    const kpx::Area area = kpx::clipArea(wanted, source->width(), source->height());
    if (area.empty())
        return 0;
    kpx::ScopedImage copy(KPXCreateImage(area.width(), area.height(), source->bitCount()));
    {
        kpx::ImageLock target(copy.get(), kKpxWrite);
        if (!target || target->bitCount() != source->bitCount())
            return 0;
        copyCanvasArea(*source.get(), area, *target.get());
    }
    KPXFillDIBColorTable(copy.get());
    return copy.release();
}

// One call's composition of frames of a chain onto a canvas. The chain's head is read once when
// the call starts and written once after each frame, and each frame is locked once: a frame
// composed after the one before it costs the same in any chain.
class Composition {
public:
    Composition(KpxHandle chain, KpxHandle canvas, COLORREF colour, KpxHandle background)
        : chain_(chain), canvas_(canvas), colour_(colour), background_(background) {}

    // Reads the chain's head; false when it cannot be locked.
    bool start();
    std::int32_t screenWidth() const { return screenWidth_; }
    std::int32_t screenHeight() const { return screenHeight_; }

    // Locks frame n (the last frame when the chain is shorter, a link to no image ending it),
    // walking on from where the last composition stopped; false when the chain cannot be read.
    bool lockFrame(int n, std::optional<kpx::ImageLock>& frame, FramePosition& at);

    // Composes the locked frame found at `at` as frame n, inside the screen rectangle; n = -1
    // only carries out the pending disposal. Unlocks the frame.
    void compose(std::optional<kpx::ImageLock>& frame, const FramePosition& at, int n,
                 const kpx::Area& screen);

private:
    // What the canvas work of one frame uses, prepared before the canvas is locked.
    struct FrameWork {
        FrameFacts facts;
        kpx::Area placed;
        ChainState state;           // before the frame
        bool saves = false;         // keeps the canvas under the frame for disposal 3
        kpx::ScopedImage part;      // the background image's area for a pending disposal 2
        kpx::ScopedImage through;   // the mask made for a frame with an explicit image
        KpxHandle saved = 0;        // after the canvas work: the image holding the saved area
        bool savedHasTable = false; // which is a palette image
        // The state's saved image may stay as a spare: a spare not looked at this time, or one
        // found small enough. A pending one that could not be looked at is freed.
        bool keepsSaved = false;
    };

    std::optional<ChainState> readState(KpxHandle holder) const;
    void workOnCanvas(KpxImageRecord& canvas, const KpxImageRecord* frame, int n, FrameWork& work);
    void applyPendingDisposal(KpxImageRecord& canvas, KpxImageRecord* saved,
                              const FrameWork& work) const;
    KpxHandle saveArea(const KpxImageRecord& canvas, KpxImageRecord* saved,
                       const FrameWork& work) const;
    void drawFrame(KpxImageRecord& canvas, const KpxImageRecord& frame,
                   const FrameWork& work) const;
    void recordState(const FramePosition& at, const FrameWork& work);
    bool storeState(KpxHandle holder, const ChainState& state, const FramePosition& position);

    KpxHandle chain_;
    KpxHandle canvas_;
    COLORREF colour_;
    KpxHandle background_;
    std::uint64_t version_ = 0;
    std::int32_t screenWidth_ = 0;
    std::int32_t screenHeight_ = 0;
    FramePosition resume_;
    bool chainEnded_ = false; // the last walk stopped at a link to no image
    ChainState headState_;
};

bool Composition::start() {
    version_ = kpx::chainLinksVersion();
    kpx::ImageLock head(chain_, kKpxRead);
    if (!head)
        return false;
    screenWidth_ = static_cast<short>(head->screenWidth);
    screenHeight_ = static_cast<short>(head->screenHeight);
    if (head->composedVersion == version_ && head->composedFrame)
        resume_ = {static_cast<KpxHandle>(head->composedFrame), head->composedIndex};
    headState_ = stateOf(*head.get());
    return true;
}

bool Composition::lockFrame(int n, std::optional<kpx::ImageLock>& frame, FramePosition& at) {
    const bool resumes = resume_.frame && resume_.index <= n;
    at = resumes ? resume_ : FramePosition{chain_, 0};
    frame.emplace(at.frame, kKpxRead);
    if (!*frame && resumes) {
        // The frame after the last one composed is a link to no image: the chain is walked anew.
        at = {chain_, 0};
        frame.emplace(chain_, kKpxRead);
    }
    if (!*frame)
        return false;
    chainEnded_ = false;
    while (at.index < n) {
        const auto next = static_cast<KpxHandle>((*frame)->nextFrame);
        if (!next)
            break;
        frame.emplace(next, kKpxRead);
        if (!*frame) {
            chainEnded_ = true;
            frame.emplace(at.frame, kKpxRead);
            break;
        }
        at = {next, at.index + 1};
    }
    resume_ = at;
    return static_cast<bool>(*frame);
}

std::optional<ChainState> Composition::readState(KpxHandle holder) const {
    if (holder == chain_)
        return headState_;
    kpx::ImageLock record(holder, kKpxRead);
    if (!record)
        return std::nullopt;
    return stateOf(*record.get());
}

void Composition::compose(std::optional<kpx::ImageLock>& frame, const FramePosition& at, int n,
                          const kpx::Area& screen) {
    if (!(*frame)->info)
        return;
    kpx::prefetchSource(*frame->get());
    FrameWork work;
    work.facts = factsOf(*frame->get(), chain_);
    if (n >= 0 && work.facts.listed && !work.facts.mask && !work.facts.keyed) {
        // The first time the frame is drawn its mask is made from its transparent list, unless
        // the list names indices only.
        frame.reset();
        kpx::cacheMaskFromList(at.frame);
        frame.emplace(at.frame, kKpxRead);
        if (!*frame || !(*frame)->info)
            return;
        work.facts = factsOf(*frame->get(), chain_);
    }
    const FrameFacts& facts = work.facts;
    work.placed = kpx::placeFrame(screen, facts.screenWidth, facts.screenHeight, facts.left,
                                  facts.top, facts.width, facts.height);
    const std::optional<ChainState> state = readState(facts.holder);
    if (!state)
        return;
    work.state = *state;
    work.keepsSaved = work.state.disposal != kRestorePrevious;
    kpx::ScopedImage dropped;
    if (n == 0 && work.state.disposal == kRestorePrevious) {
        // The first frame of a new pass starts from the background.
        dropped.reset(work.state.saved);
        work.state.saved = 0;
        work.state.disposal = kRestoreBackground;
    }
    // A frame of disposal 3 keeps the canvas under it, copied before it is drawn; a pass's first
    // frame keeps nothing, its disposal 3 acting as 2.
    work.saves = facts.disposal == kRestorePrevious && n != 0;
    // Images made from other images are made before the canvas is locked, which they may be.
    if (work.state.disposal == kRestoreBackground && background_) {
        const RECT& r = work.state.rect;
        work.part.reset(copyOfArea(background_, {r.left, r.top, r.right, r.bottom}));
    }
    if (n >= 0 && facts.transparent && !facts.keyed && !facts.drawsThroughOwnMask())
        work.through.reset(combinedMask(facts));
    // A frame is never drawn onto itself.
    if (at.frame == canvas_)
        frame.reset();
    {
        kpx::ImageLock canvas(canvas_, kKpxWrite);
        if (canvas)
            workOnCanvas(*canvas.get(), frame ? frame->get() : nullptr, n, work);
    }
    frame.reset();
    recordState(at, work);
}

void Composition::workOnCanvas(KpxImageRecord& canvas, const KpxImageRecord* frame, int n,
                               FrameWork& work) {
    const KpxHandle saved = work.state.saved;
    const bool restores = work.state.disposal == kRestorePrevious && saved;
    std::optional<kpx::ImageLock> savedLock;
    if ((restores || work.saves) && saved && saved != canvas_)
        savedLock.emplace(saved, kKpxWrite);
    KpxImageRecord* savedRecord = savedLock ? savedLock->get() : nullptr;
    applyPendingDisposal(canvas, savedRecord, work);
    if (work.saves) {
        work.saved = saveArea(canvas, savedRecord, work);
        work.savedHasTable = canvas.colorCount() > 0;
    }
    if (savedRecord)
        work.keepsSaved = pixelBytesOf(*savedRecord) <= kSpareAreaBytes;
    savedLock.reset();
    if (n >= 0 && frame)
        drawFrame(canvas, *frame, work);
}

void Composition::applyPendingDisposal(KpxImageRecord& canvas, KpxImageRecord* saved,
                                       const FrameWork& work) const {
    const ChainState& state = work.state;
    if (state.disposal == kRestorePrevious && state.saved) {
        if (saved)
            render(canvas, *saved, nullptr, state.rect.left, state.rect.top);
    } else if (state.disposal == kRestoreBackground) {
        // Exactly the frame's rectangle: right and bottom are the first column and row after it.
        if (background_) {
            if (work.part)
                renderImage(canvas, work.part.get(), 0, state.rect.left, state.rect.top);
        } else if (kpx::hasPixels(&canvas)) {
            const int index = canvas.bitCount() == 8 ? kpx::nearestIndex(canvas, colour_) : 0;
            kpx::fillRecordRect(
                canvas,
                {state.rect.left, state.rect.top, state.rect.right - 1, state.rect.bottom - 1},
                index, colour_);
        }
    }
}

// Keeps the canvas under the frame: in the state's saved image when it has the area's size and
// depth, else in a new image. The image that holds it, or 0 when the area lies off the canvas.
KpxHandle Composition::saveArea(const KpxImageRecord& canvas, KpxImageRecord* saved,
                                const FrameWork& work) const {
    if (!kpx::hasPixels(&canvas))
        return 0;
    const kpx::Area area = kpx::clipArea(work.placed, canvas.width(), canvas.height());
    if (area.empty())
        return 0;
    if (saved && fitsArea(*saved, area, canvas.bitCount())) {
        copyCanvasArea(canvas, area, *saved);
        return work.state.saved;
    }
    kpx::ScopedImage copy(KPXCreateImage(area.width(), area.height(), canvas.bitCount()));
    kpx::ImageLock target(copy.get(), kKpxWrite);
    if (!target || target->bitCount() != canvas.bitCount())
        return 0;
    copyCanvasArea(canvas, area, *target.get());
    return copy.release();
}

void Composition::drawFrame(KpxImageRecord& canvas, const KpxImageRecord& frame,
                            const FrameWork& work) const {
    const FrameFacts& facts = work.facts;
    if (!facts.transparent) {
        render(canvas, frame, nullptr, work.placed.left, work.placed.top);
        return;
    }
    kpx::SkippedIndices skipped;
    if (facts.keyed && kpx::listedIndicesOnly(frame, &skipped)) {
        render(canvas, frame, nullptr, work.placed.left, work.placed.top, &skipped);
        return;
    }
    // The mask made from the transparent list is a 1-bit mask of the frame's size already: the
    // frame is drawn through it as it is.
    const KpxHandle mask = facts.drawsThroughOwnMask() ? facts.mask : work.through.get();
    if (mask == canvas_)
        return;
    std::optional<kpx::ImageLock> maskLock;
    if (mask)
        maskLock.emplace(mask, kKpxRead);
    if (!mask || *maskLock)
        render(canvas, frame, mask ? maskLock->get() : nullptr, work.placed.left, work.placed.top);
}

void Composition::recordState(const FramePosition& at, const FrameWork& work) {
    const FrameFacts& facts = work.facts;
    const kpx::Area& placed = work.placed;
    const KpxHandle before = work.state.saved;
    const bool madeNew = work.saved && work.saved != before;
    ChainState next{
        facts.disposal,
        RECT{std::max(placed.left, 0), std::max(placed.top, 0), placed.right, placed.bottom}, 0};
    if (facts.disposal == kRestorePrevious && work.saved) {
        next.saved = work.saved;
    } else {
        if (facts.disposal == kRestorePrevious)
            next.disposal = kRestoreBackground;
        if (work.keepsSaved)
            next.saved = before;
    }
    if (work.saved && work.savedHasTable)
        KPXFillDIBColorTable(work.saved);
    // The position after this frame: its next frame when it has one.
    const FramePosition position =
        facts.next && !chainEnded_ ? FramePosition{facts.next, at.index + 1} : at;
    if (!storeState(facts.holder, next, position)) {
        const kpx::ScopedImage unused(madeNew ? work.saved : 0);
        return;
    }
    // Images the state no longer holds are freed once every lock is given up.
    const kpx::ScopedImage droppedBefore(before != next.saved ? before : 0);
    const kpx::ScopedImage droppedNew(madeNew && work.saved != next.saved ? work.saved : 0);
    resume_ = position;
}

// Stores the state in its holder and the position in the chain's head; false when the holder
// cannot be locked.
bool Composition::storeState(KpxHandle holder, const ChainState& state,
                             const FramePosition& position) {
    kpx::ImageLock head(chain_, kKpxRead);
    if (holder == chain_) {
        if (!head)
            return false;
        writeState(*head.get(), state);
        headState_ = state;
    } else {
        kpx::ImageLock record(holder, kKpxRead);
        if (!record)
            return false;
        writeState(*record.get(), state);
    }
    if (head) {
        head->composedFrame = position.frame;
        head->composedIndex = position.index;
        head->composedVersion = version_;
    }
    return true;
}

} // namespace

int KPXRenderImageTo(KpxHandle canvas, KpxHandle source, KpxHandle mask, int x, int y) {
    if (!canvas || !source || canvas == source || canvas == mask)
        return 0;
    kpx::ImageLock target(canvas, kKpxWrite);
    kpx::ImageLock picture(source, kKpxRead);
    std::optional<kpx::ImageLock> maskLock;
    if (mask)
        maskLock.emplace(mask, kKpxRead);
    if (!target || !picture || (mask && !*maskLock))
        return 0;
    return render(*target.get(), *picture.get(), mask ? maskLock->get() : nullptr, x, y) ? 1 : 0;
}

int KPXStretchBltFrame(KpxHandle canvas, int left, int top, int right, int bottom, KpxHandle chain,
                       int n, int, int, int, int, int, int, int, COLORREF colour,
                       KpxHandle background) {
    if (!canvas || !chain || n < -1)
        return 0;
    Composition composition(chain, canvas, colour, background);
    std::optional<kpx::ImageLock> frame;
    FramePosition at;
    if (composition.start() && composition.lockFrame(n < 0 ? 0 : n, frame, at))
        composition.compose(frame, at, n, {left, top, right, bottom});
    return 0;
}

int KPXRenderFrames(KpxHandle chain, KpxHandle canvas, int x, int y, int from, int to,
                    COLORREF colour, KpxHandle background, int keep) {
    if (!chain || !canvas)
        return 0;
    Composition composition(chain, canvas, colour, background);
    if (!composition.start())
        return 0;
    const kpx::Area screen{x, y, x + composition.screenWidth(), y + composition.screenHeight()};
    to = std::max(to, 0);
    const int first = std::min(std::max(from, 0), to);
    // The chain is walked once, not counted first: a range past its end stops at its last
    // frame, and a range that starts past it draws the last frame alone.
    for (int i = first; i <= to; ++i) {
        std::optional<kpx::ImageLock> frame;
        FramePosition at;
        if (!composition.lockFrame(i, frame, at))
            break;
        if (at.index < i) {
            if (i == first)
                composition.compose(frame, at, at.index, screen);
            break;
        }
        composition.compose(frame, at, i, screen);
    }
    if (!keep) {
        // The last frame's disposal, carried out after it.
        std::optional<kpx::ImageLock> frame;
        FramePosition at;
        if (composition.lockFrame(0, frame, at))
            composition.compose(frame, at, -1, screen);
    }
    return 1;
}
