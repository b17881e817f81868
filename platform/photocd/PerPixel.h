#pragma once
// Marks a function run for every pixel of a picture. It takes the same branches for every pixel,
// so a fuzz build's coverage tracing of it tells nothing new and would cost most of a decode;
// the sanitizers still check it.

#if defined(__clang__)
#define KFM_PER_PIXEL __attribute__((no_sanitize("coverage")))
#else
#define KFM_PER_PIXEL
#endif
