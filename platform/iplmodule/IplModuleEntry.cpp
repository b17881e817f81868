// The module's one exported function: the table of the layer's functions built into it.

#include "IplModuleTable.h"
#include "types/Export.h"

namespace kfm::ipl {

namespace {

// Aggregate initialisation fills the members by position, so the entries must follow
// IplModuleTable's order. The version and size come first, so a loader can refuse a table with
// another layout.
constexpr IplModuleTable kTable = {
    kIplModuleVersion,
    sizeof(IplModuleTable),
    &isUsable,
    &workArea,
    &sameLayout,
    &addS,
    &subtractS,
    &multiplyS,
    &multiplySScale,
    &add,
    &subtract,
    &bitwiseAnd,
    &bitwiseXor,
    &bitwiseNot,
    &threshold,
    &alphaComposite,
    &alphaCompositeC,
    &isKernel,
    &blur,
    &blurOntoBackground,
    &medianFilter,
    &minFilter,
    &maxFilter,
    &fixedFilter,
    &erode,
    &dilate,
    &resize,
    &decimate,
    &zoom,
    &mirror,
    &warpPerspectiveQ,
    &warpPerspectiveQOntoBackground,
    &rotate,
    &getRotateShift,
    &isInterpolation,
};

} // namespace

} // namespace kfm::ipl

// C linkage keeps the exported name equal to kIplModuleEntryName. The table it points to has
// static storage and stays valid while the module is mapped.
extern "C" KFM_PLATFORM_API const kfm::ipl::IplModuleTable* kfmIplModuleTable() {
    return &kfm::ipl::kTable;
}
