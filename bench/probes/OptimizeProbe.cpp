// A program that opens a GIF, runs the optimiser at one of the optimisation page's settings and
// saves the result: the whole program beside gifsicle's, so that both sides are timed the same
// way, and a tool to look at what the optimiser writes.
//   OptimizeProbe <input.gif> <output.gif> [defaults|strongest|keeping|none]
// none opens and saves without the optimiser.

#include "AnimationData.h"
#include "GIFAnimDoc.h"
#include "Optimizer.h"

#include <cstdio>
#include <cstring>

namespace {

// The optimisation page's defaults: the adaptive palette of 256 colours, redundant pixels,
// comments, titles and special information removed.
OptimizeOptions pageDefaults() {
    OptimizeOptions o{};
    o.word[kOptionPaletteMode] = 1;
    o.word[kOptionRedundantPixels] = 1;
    o.word[kOptionRemoveComments] = 1;
    o.word[kOptionRemoveTitles] = 1;
    o.word[kOptionRemoveSpecialInfo] = 1;
    o.word[kOptionNumColors] = 256;
    return o;
}

// The options that keep every colour: the palettes kept, the difference method on.
OptimizeOptions keepingOptions() {
    OptimizeOptions o{};
    o.word[kOptionPaletteMode] = 11;
    o.word[kOptionRedundantPixels] = 1;
    o.word[kOptionRemoveSpecialInfo] = 1;
    o.word[kOptionDifferenceMethod] = 1;
    o.word[kOptionNumColors] = 256;
    return o;
}

// The options of a setting's name; false for an unknown name. run is cleared for none.
bool optionsNamed(const char* name, OptimizeOptions& options, bool& run) {
    options = pageDefaults();
    run = std::strcmp(name, "none") != 0;
    if (!run)
        return true;
    if (std::strcmp(name, "strongest") == 0)
        options.word[kOptionDifferenceMethod] = 1;
    else if (std::strcmp(name, "keeping") == 0)
        options = keepingOptions();
    else if (std::strcmp(name, "defaults") != 0)
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    OptimizeOptions options{};
    bool run = true;
    if (argc < 3 || !optionsNamed(argc > 3 ? argv[3] : "strongest", options, run)) {
        std::fprintf(stderr, "usage: %s input.gif output.gif [defaults|strongest|keeping|none]\n",
                     argv[0]);
        return 2;
    }
    CreateProgramAnimation();
    int result = 1;
    {
        CGIFAnimDoc doc;
        doc.OnNewDocument();
        if (doc.OnOpenDocument(argv[1]) &&
            (!run || OptimizeAnimation(options) != kOptimizeCancelled) &&
            doc.OnSaveDocument(argv[2]))
            result = 0;
    }
    DestroyProgramAnimation();
    return result;
}
