// The functions of the image processing layer for the library that links these calls in place
// of the layer itself: each passes its arguments on to the module's table, opening the module
// on the first call.

#include "IplModule.h"

#include <utility>

namespace kfm::ipl {

namespace {

// Calls the table's entry, or gives missing when the module cannot be had.
template <auto Entry, class Result, class... Args> Result forward(Result missing, Args&&... args) {
    // The table is fetched through iplModule on every call rather than kept here, so this file
    // holds no state of its own; a null table means the module cannot be had, and the caller gets
    // the fallback value.
    const IplModuleTable* table = iplModule();
    // Entry is a pointer to a member of IplModuleTable, applied to the table and then called.
    // Result is deduced from the type of missing, so each wrapper picks its return type by the
    // fallback it passes, and the entry's result must convert to it. Arguments are forwarded as
    // given, so image references and pointers reach the module unchanged.
    return table ? (table->*Entry)(std::forward<Args>(args)...) : missing;
}

} // namespace

// With no module, every image counts as unusable, so callers that check this first skip the work
// instead of failing later.
bool isUsable(const Image& image) {
    return forward<&IplModuleTable::isUsable>(false, image);
}

// The fallback is a value-initialized Rect, so without the module the work area is the all-zero
// rectangle rather than the whole image.
Rect workArea(const Image& image) {
    return forward<&IplModuleTable::workArea>(Rect{}, image);
}

bool sameLayout(const Image& a, const Image& b) {
    return forward<&IplModuleTable::sameLayout>(false, a, b);
}

// The image operations from here on give Status::Failed when the module is absent; none of them
// touches dst in that case, so dst keeps whatever it held.
Status addS(const Image& src, const Image& dst, int value) {
    return forward<&IplModuleTable::addS>(Status::Failed, src, dst, value);
}

Status subtractS(const Image& src, const Image& dst, int value, SubtractFrom order) {
    return forward<&IplModuleTable::subtractS>(Status::Failed, src, dst, value, order);
}

Status multiplyS(const Image& src, const Image& dst, int value) {
    return forward<&IplModuleTable::multiplyS>(Status::Failed, src, dst, value);
}

Status multiplySScale(const Image& src, const Image& dst, int value) {
    return forward<&IplModuleTable::multiplySScale>(Status::Failed, src, dst, value);
}

Status add(const Image& a, const Image& b, const Image& dst) {
    return forward<&IplModuleTable::add>(Status::Failed, a, b, dst);
}

Status subtract(const Image& a, const Image& b, const Image& dst) {
    return forward<&IplModuleTable::subtract>(Status::Failed, a, b, dst);
}

Status bitwiseAnd(const Image& a, const Image& b, const Image& dst) {
    return forward<&IplModuleTable::bitwiseAnd>(Status::Failed, a, b, dst);
}

Status bitwiseXor(const Image& a, const Image& b, const Image& dst) {
    return forward<&IplModuleTable::bitwiseXor>(Status::Failed, a, b, dst);
}

Status bitwiseNot(const Image& src, const Image& dst) {
    return forward<&IplModuleTable::bitwiseNot>(Status::Failed, src, dst);
}

Status threshold(const Image& src, const Image& dst, int level) {
    return forward<&IplModuleTable::threshold>(Status::Failed, src, dst, level);
}

Status alphaComposite(const Image& a, const Image& b, const Image& dst, const Composition& how) {
    return forward<&IplModuleTable::alphaComposite>(Status::Failed, a, b, dst, how);
}

// The optional mask is handed on as the same pointer, so a null mask reaches the module as null.
Status alphaCompositeC(const Image& a, const Image& b, const Image& dst, Composite operation,
                       int alphaA, int alphaB, bool divide, const Image* mask) {
    return forward<&IplModuleTable::alphaCompositeC>(Status::Failed, a, b, dst, operation, alphaA,
                                                     alphaB, divide, mask);
}

// A kernel is reported invalid when the module is absent, just as images are reported unusable by
// isUsable.
bool isKernel(const Kernel& kernel) {
    return forward<&IplModuleTable::isKernel>(false, kernel);
}

Status blur(const Image& src, const Image& dst, const Kernel& kernel) {
    return forward<&IplModuleTable::blur>(Status::Failed, src, dst, kernel);
}

// rows is a pointer to const here, so the module only reads the row spans in this call.
Status blurOntoBackground(const Image& src, const Image& dst, const Kernel& kernel, int background,
                          const Columns* rows) {
    return forward<&IplModuleTable::blurOntoBackground>(Status::Failed, src, dst, kernel,
                                                        background, rows);
}

Status medianFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    return forward<&IplModuleTable::medianFilter>(Status::Failed, src, dst, kernel);
}

Status minFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    return forward<&IplModuleTable::minFilter>(Status::Failed, src, dst, kernel);
}

Status maxFilter(const Image& src, const Image& dst, const Kernel& kernel) {
    return forward<&IplModuleTable::maxFilter>(Status::Failed, src, dst, kernel);
}

Status fixedFilter(const Image& src, const Image& dst, FixedFilter filter) {
    return forward<&IplModuleTable::fixedFilter>(Status::Failed, src, dst, filter);
}

Status erode(const Image& src, const Image& dst, int iterations) {
    return forward<&IplModuleTable::erode>(Status::Failed, src, dst, iterations);
}

Status dilate(const Image& src, const Image& dst, int iterations) {
    return forward<&IplModuleTable::dilate>(Status::Failed, src, dst, iterations);
}

// resize, decimate and zoom take their scale as the fractions xDst/xSrc and yDst/ySrc in the same
// argument order, and pass both parts to the module untouched.
Status resize(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
              int interpolation) {
    return forward<&IplModuleTable::resize>(Status::Failed, src, dst, xDst, xSrc, yDst, ySrc,
                                            interpolation);
}

Status decimate(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
                int interpolation) {
    return forward<&IplModuleTable::decimate>(Status::Failed, src, dst, xDst, xSrc, yDst, ySrc,
                                              interpolation);
}

Status zoom(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
            int interpolation) {
    return forward<&IplModuleTable::zoom>(Status::Failed, src, dst, xDst, xSrc, yDst, ySrc,
                                          interpolation);
}

Status mirror(const Image& src, const Image& dst, int axis) {
    return forward<&IplModuleTable::mirror>(Status::Failed, src, dst, axis);
}

// The quad parameter is an array of four points that decays to a pointer to rows of two doubles,
// so the module sees the caller's points in place.
Status warpPerspectiveQ(const Image& src, const Image& dst, const double quad[4][2],
                        int interpolation) {
    return forward<&IplModuleTable::warpPerspectiveQ>(Status::Failed, src, dst, quad,
                                                      interpolation);
}

// Unlike blurOntoBackground, rows is not const here, so the module may write into it; when the
// module is absent, rows is left as the caller set it.
Status warpPerspectiveQOntoBackground(const Image& src, const Image& dst, const double quad[4][2],
                                      int interpolation, int background, Columns* rows) {
    return forward<&IplModuleTable::warpPerspectiveQOntoBackground>(
        Status::Failed, src, dst, quad, interpolation, background, rows);
}

Status rotate(const Image& src, const Image& dst, double angle, double xShift, double yShift,
              int interpolation) {
    return forward<&IplModuleTable::rotate>(Status::Failed, src, dst, angle, xShift, yShift,
                                            interpolation);
}

// This has no result to fall back on, so without the module xShift and yShift are never written;
// callers should set them first if they read them afterwards.
void getRotateShift(double x, double y, double angle, double* xShift, double* yShift) {
    if (const IplModuleTable* table = iplModule())
        table->getRotateShift(x, y, angle, xShift, yShift);
}

// Without the module every interpolation value is rejected, including any the module would accept.
bool isInterpolation(int interpolation) {
    return forward<&IplModuleTable::isInterpolation>(false, interpolation);
}

} // namespace kfm::ipl
