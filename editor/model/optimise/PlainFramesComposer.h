#pragma once
// Composes the frames of an animation one after another onto a 24-bit screen as the library's
// composition of the frame chain does, without building the chain (whose every link the library
// finds by walking it), for frames it can draw itself: 8-bit pictures whose transparency, if any,
// is a list of palette indices. Each frame's disposal is carried out before the next one is
// drawn; a frame that goes back to the background gives its rectangle the canvas colour.

#include <cstdint>
#include <vector>

#include "AnimationData.h"
#include "Bitra5.h"

class PlainFramesComposer {
public:
    explicit PlainFramesComposer(COLORREF canvas) : canvas_(canvas) {}

    // Whether frame f can be composed here (a frame without a picture, which has no place in the
    // chain, can).
    static bool canDraw(const CObjFrame& f);

    // Draws frame f (which canDraw) onto the screen after carrying out the disposal of the frame
    // composed before.
    void compose(KpxHandle screen, const CObjFrame& f);

    // The rectangle of the screen (rows from the top, right and bottom excluded) outside which
    // the last compose left every pixel as it was; empty when it changed none.
    RECT lastTouched() const { return touched_; }

private:
    struct Screen;
    void disposePrevious(const Screen& s);
    void save(const Screen& s, const RECT& r);
    void restore(const Screen& s) const;
    void widenTouched(const RECT& r);

    COLORREF canvas_;
    int disposal_ = 0;
    RECT area_{};  // of the frame composed last, for its disposal
    RECT saved_{}; // the area kept for a frame that goes back to the picture before
    RECT touched_{};
    std::vector<std::uint8_t> savedPixels_;
};
