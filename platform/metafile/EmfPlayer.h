#pragma once
// Plays EMF records onto a QPainter: the picture frame of the header is mapped onto a target
// rectangle. The bytes are untrusted: every record's size and counts are checked against what
// remains before they are read. Records the player does not know are skipped and counted; a
// record too short for its own fields is skipped and counted as malformed. Only damage to the
// record chain itself (a size of 0, past the end, not a multiple of 4) stops the picture.
//
// A record's bitmap states the size of its picture, and a few bytes may state gigabytes: what
// the bitmap and brush records decode is held to a budget in proportion to the bytes the
// metafile brings. A record decodes only the part of its picture that it draws and that its
// bits give (the rest is one colour), a pattern brush keeps the rows its bits give and tiles
// them, and a record whose pixels are beyond what is left of the budget is left out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <QRect>
#include <QRectF>
#include <QSize>

#include "types/Export.h"

class QPainter;

namespace kfm::metafile {

// What the EMR_HEADER record says about the picture.
struct KFM_PLATFORM_API EmfHeaderInfo {
    QRect bounds;       // inclusive bounds of the drawing, device pixels
    QRect frame;        // inclusive picture frame, 0.01 mm
    QSize devicePixels; // the reference device, pixels
    QSize deviceMm;     // the reference device, millimetres
    std::uint32_t handleCount = 0;
    std::uint32_t recordCount = 0;

    // The picture frame in pixels of the reference device (its natural size).
    QRectF framePixels() const;
};

enum class EmfPlayStatus { Ok, NotEmf, Damaged };

struct EmfPlayResult {
    EmfPlayStatus status = EmfPlayStatus::NotEmf;
    std::size_t played = 0;         // records drawn or applied, or left out for the budget
    std::size_t skipped = 0;        // record types the player does not know
    std::size_t malformed = 0;      // known records too short for their fields or with bad counts
    std::size_t beyondBudget = 0;   // bitmap and brush records left out: beyond the pixel budget
    std::int64_t decodedPixels = 0; // what the bitmap and brush records decoded
};

// What the bitmaps and brushes of a metafile may decode, over all the plays that share it: an
// allowance (a picture of 2048 x 2048 pixels) and, for each byte the metafile brings, about what
// run-length codes give from a byte. The bits of an uncompressed picture give at most 8 pixels a
// byte, so only pictures whose codes skip over most of them come near it.
inline constexpr std::int64_t kEmfPixelAllowance = std::int64_t{1} << 22;
inline constexpr std::int64_t kEmfPixelsPerByte = 128;

// The pixels left for the bitmap and brush records of plays of one metafile. Plays that share a
// budget share these pixels, so that drawing a metafile twice does not double what it may cost.
class KFM_PLATFORM_API EmfPixelBudget {
public:
    explicit EmfPixelBudget(std::size_t metafileBytes);

    // Takes the pixels when they fit; false, and noted, when they do not.
    bool take(std::int64_t pixels);
    std::int64_t left() const { return left_; }
    // Whether a record was left out for want of pixels.
    bool refused() const { return refused_; }

private:
    std::int64_t left_;
    bool refused_ = false;
};

// The header of an EMF stream; nothing when it is not one or the header is damaged.
KFM_PLATFORM_API std::optional<EmfHeaderInfo> readEmfHeader(std::span<const std::uint8_t> bytes);

// Plays the stream onto the painter, its frame mapped onto target (painter coordinates). The
// painter's own state (transform, clip, pen, brush) is restored afterwards. The bitmap and brush
// records take their pixels from the budget given, else from one of the play's own.
KFM_PLATFORM_API EmfPlayResult playEmf(std::span<const std::uint8_t> bytes, QPainter& painter,
                                       const QRectF& target, EmfPixelBudget* budget = nullptr);

// The most pixels that the bitmap and brush records of one play of the stream decode, reckoned
// from the records without drawing; 0 when it is not an EMF stream.
KFM_PLATFORM_API std::int64_t emfDecodedPixelsAtMost(std::span<const std::uint8_t> bytes);

// The pixels that the bitmap and brush records of all plays in this process have decoded, for
// tests and diagnostics.
KFM_PLATFORM_API std::uint64_t emfPixelsDecoded();

// The spans of rectangles that the clips of all plays in this process have walked (a clip made
// of rectangles keeps them as bands of spans), for tests and diagnostics.
KFM_PLATFORM_API std::uint64_t emfClipSpansWalked();

// The most bytes that the clips of one play (saved states included) held together, over the
// plays in this process since the last call, for tests and diagnostics.
KFM_PLATFORM_API std::size_t emfClipBytesPeak();

} // namespace kfm::metafile
