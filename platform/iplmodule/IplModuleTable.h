#pragma once
// The functions of the image processing layer (platform/ipl) as one table. The layer is built
// with OpenCV into a module of its own (libKfmIplOpenCV.so beside the image library), so that a
// program maps OpenCV and the libraries under it only once it first resizes, filters, warps or
// composes an image. The module hands out the table through its single exported function; the
// image library's calls of the layer go through it (IplModule.h).

#include "ipl/IplArithmetic.h"
#include "ipl/IplCompose.h"
#include "ipl/IplFilters.h"
#include "ipl/IplGeometry.h"
#include "ipl/IplImage.h"

#include <cstdint>

namespace kfm::ipl {

// Changes whenever the table's layout or meaning does: a module of another version is refused.
inline constexpr std::uint32_t kIplModuleVersion = 2;

struct IplModuleTable {
    std::uint32_t version;
    std::uint32_t size; // sizeof(IplModuleTable) of the module

    bool (*isUsable)(const Image& image);
    Rect (*workArea)(const Image& image);
    bool (*sameLayout)(const Image& a, const Image& b);

    Status (*addS)(const Image& src, const Image& dst, int value);
    Status (*subtractS)(const Image& src, const Image& dst, int value, SubtractFrom order);
    Status (*multiplyS)(const Image& src, const Image& dst, int value);
    Status (*multiplySScale)(const Image& src, const Image& dst, int value);
    Status (*add)(const Image& a, const Image& b, const Image& dst);
    Status (*subtract)(const Image& a, const Image& b, const Image& dst);
    Status (*bitwiseAnd)(const Image& a, const Image& b, const Image& dst);
    Status (*bitwiseXor)(const Image& a, const Image& b, const Image& dst);
    Status (*bitwiseNot)(const Image& src, const Image& dst);
    Status (*threshold)(const Image& src, const Image& dst, int level);

    Status (*alphaComposite)(const Image& a, const Image& b, const Image& dst,
                             const Composition& how);
    Status (*alphaCompositeC)(const Image& a, const Image& b, const Image& dst, Composite operation,
                              int alphaA, int alphaB, bool divide, const Image* mask);

    bool (*isKernel)(const Kernel& kernel);
    Status (*blur)(const Image& src, const Image& dst, const Kernel& kernel);
    Status (*blurOntoBackground)(const Image& src, const Image& dst, const Kernel& kernel,
                                 int background, const Columns* rows);
    Status (*medianFilter)(const Image& src, const Image& dst, const Kernel& kernel);
    Status (*minFilter)(const Image& src, const Image& dst, const Kernel& kernel);
    Status (*maxFilter)(const Image& src, const Image& dst, const Kernel& kernel);
    Status (*fixedFilter)(const Image& src, const Image& dst, FixedFilter filter);
    Status (*erode)(const Image& src, const Image& dst, int iterations);
    Status (*dilate)(const Image& src, const Image& dst, int iterations);

    Status (*resize)(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
                     int interpolation);
    Status (*decimate)(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
                       int interpolation);
    Status (*zoom)(const Image& src, const Image& dst, int xDst, int xSrc, int yDst, int ySrc,
                   int interpolation);
    Status (*mirror)(const Image& src, const Image& dst, int axis);
    Status (*warpPerspectiveQ)(const Image& src, const Image& dst, const double quad[4][2],
                               int interpolation);
    Status (*warpPerspectiveQOntoBackground)(const Image& src, const Image& dst,
                                             const double quad[4][2], int interpolation,
                                             int background, Columns* rows);
    Status (*rotate)(const Image& src, const Image& dst, double angle, double xShift, double yShift,
                     int interpolation);
    void (*getRotateShift)(double x, double y, double angle, double* xShift, double* yShift);
    bool (*isInterpolation)(int interpolation);
};

// The name of the module's one exported function, which returns its table.
inline constexpr const char* kIplModuleEntryName = "kfmIplModuleTable";
using IplModuleEntry = const IplModuleTable* (*)();

} // namespace kfm::ipl
