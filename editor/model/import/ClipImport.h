#pragma once
// Import of a range of frames of an AVI clip or a FLIC animation into frames of the editor, with
// the timing of the clip. The readers installed by default (ImportReaders.h) call these.
//
// Both importers take frames start .. start + count - 1 (from 0; a range running past the end of
// the clip is shortened), every step-th of them (a step below 1 takes all), and append them to
// the list. With merge on, a frame whose picture equals the one added before it is dropped. The
// progress function, when given, is called after each frame taken with the number of frames
// added before it; a non-zero answer empties the list. With an animation record the first frame
// added sets the record's size, loop count and comment, and the record's frame count becomes the
// number of frames added.
//
// Neither takes more frames than ClipFramesWithinLimits allows for the clip's size, nor any of
// a clip whose frames are larger than the editor holds: the AVI importer refuses such a clip
// before it decodes anything (AcceptClipFrameSize).
//
// Before either makes a frame it asks whether the images of the frames the range takes (one a
// frame) fit beside those the editor holds (ImagesFit), and refuses the import whole, telling
// the user the counts, when they do not. When an image still cannot be made halfway, the frames
// it added are taken back, the animation record gets its values back, and the user is told.
//
// Results: 0 when an argument is missing (no path or reader, a count or step of 0), 1 when done
// (also when the clip cannot be opened or decoded, then without frames), 2 when stopped, 3 when
// refused or undone for want of images (the user was told; list and record are as they were).

#include "AnimationData.h"
#include "DialogServices.h"

#include <string>

struct AVISTREAMINFOA;

// The importers' result when the frames' images did not fit or ran out halfway.
inline constexpr int kClipImportRefused = 3;

// Progress and cancel callback of the clip importers: non-zero stops.
using ImportProgress = int (*)(int unused, int position, HWND window);

// 1 and the clip's information (AVIFILEINFOA) when the file opens as an AVI clip, else 0.
int GetAviFileInfo(const char* path, AviFileInformation& info);

int ImportAviFrames(CAnimationData* animation, FrameList& list, const char* path, int start,
                    int count, int step, BOOL merge, ImportProgress progress, HWND window);

// The reader is rewound and read from its first frame.
int ImportFlicFrames(CAnimationData* animation, FrameList& list, FlicReader* reader, int start,
                     int count, int step, BOOL merge, ImportProgress progress, HWND window);

// The size of a clip's frames; 0 x 0 when the clip does not tell.
struct ClipSize {
    int width = 0;
    int height = 0;
};

// The depths of the pictures the importers make of clip frames.
inline constexpr int kAviFrameBits = 24;
inline constexpr int kFlicFrameBits = 8;

// The frame size an AVI clip's information (AVIFILEINFOA) tells.
ClipSize AviClipSize(const AviFileInformation& info);
// The size of the pictures a video stream's frame decoder makes: its frame rectangle's, each side
// held to 0 .. INT32_MAX.
ClipSize AviStreamFrameSize(const AVISTREAMINFOA& info);

// The most frames of a clip of this frame size at bitsPerPixel (kAviFrameBits, kFlicFrameBits) one
// import takes: as many as fit together in kLargestImportBytes (at least one), or 0 when the
// frames are larger than the editor holds (SizeWithinLimits). A clip that does not tell its size
// is left to its decoder (INT32_MAX).
int ClipFramesWithinLimits(ClipSize size, int bitsPerPixel);

// Whether the editor holds clip frames of this size (SizeWithinLimits; a clip that does not tell
// its size is left to its decoder). When it does not, the user is told with the open's message,
// which names the file and the size. The AVI import and its dialog's preview ask this before they
// make a frame decoder, which makes its pictures at the clip's frame size.
bool AcceptClipFrameSize(const std::string& path, ClipSize size);

// The delay in hundredths of a second of frames of a clip of rate / scale frames a second:
// 100 / (rate / scale) in whole numbers, and for clips of less than one frame a second (where
// that would divide by zero) the frame's own length. 0 for a clip without a rate.
int AviFrameDelay(DWORD rate, DWORD scale);
