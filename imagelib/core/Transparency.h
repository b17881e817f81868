#pragma once
// Transparency of an image: a list of up to ten transparent-colour entries, the 1-bit mask
// cached from that list (or attached by the caller), an explicit transparency image, and the
// operations that build, combine and fill masks. In every 1-bit mask a set bit is transparent.

#include "Bitra5.h"
#include "ImageRecord.h"
#include "TransparentEntries.h"

#include <array>

namespace kpx {
// True when the record would draw through a mask: a non-empty list, a cached mask or an
// explicit transparency image.
bool hasTransparency(const KpxImageRecord& record);
// Makes sure the image caches the mask of its list (when it has a list). Call without holding a
// lock on the image.
void cacheMaskFromList(KpxHandle image);
// True when a palette record's only transparency is a list of palette indices (no mask cached
// yet, no explicit image); then marks those indices in *indices when it is given (every other
// entry false): the pixels of marked indices are exactly those the list's mask would mark.
bool listedIndicesOnly(const KpxImageRecord& record, std::array<bool, 256>* indices);
// A list of the entries, the rest zero. The thread keeps the last lists it made, so that the
// images given the same entries (the frames of an animation converted to one palette) share one
// list; a list is copied before it is written while others share it.
KpxTransparencyList sharedTransparencyList(const KpxTransparentEntry* entries, int count);
} // namespace kpx
