#pragma once
// The optimiser: makes the animation smaller before it is saved as a GIF. It flattens object
// frames into plain 8-bit images, converts the frames to one common palette, turns pixels that
// do not change from one frame to the next into a transparent colour and crops every frame to
// the rectangle that still holds visible pixels. Also the two size measurements behind the
// optimisation page's download-time estimate.
//
// Everything works on the program-wide animation. A run can be cancelled with Esc through the
// progress protocol; the work done so far then stays in the animation and the caller undoes
// the step it opened around the run.

#include <string>

#include "AnimationData.h"
#include "PaletteRender.h"

// Results of OptimizeAnimation and RemoveRedundantPixels.
constexpr int kOptimizeCancelled = 2;

// Runs the optimiser with the options: 2 when the user cancelled (the caller undoes its step),
// any other value when it completed.
int OptimizeAnimation(OptimizeOptions options);
// The difference method: every frame becomes an 8-bit image with disposal 1 in which the pixels
// equal to the picture shown before carry a transparent index, cut to the rectangle of the
// others. The bare canvas, which viewers show transparent, stays bare: the first frame is told
// from it like every other (and stays as it is where the canvas shows beside it). A frame that
// goes back to the background or to the picture before keeps that disposal (one going back to
// the background its rectangle too), and a frame stays as it is where the screen beneath it is
// what it was drawn over and it codes no longer so, or where no difference frame can show it.
// 0 when the frame chain cannot be built or no frame can show what one must (nothing changed),
// 1 done, 2 cancelled.
int RemoveRedundantPixels();
// Crops transparent borders: with fromSecondFrame every frame from the second on is a
// candidate, else only the selected frames. A wholly transparent frame after a frame of
// disposal 1 is merged into it (its delay added).
void CropFramesToOptimalRect(int fromSecondFrame);
// Whether frame f, a picture with a transparent index and no text or vector drawing, is kept from
// cropping by its disposal: restored to the background, its whole rectangle is cleared when it
// goes.
bool IsKeptFromCropByDisposal(const CObjFrame& f);

// The size in bytes of the file at path, 0 when there is none.
int GetFileSizeOnDisk(const std::string& path);
