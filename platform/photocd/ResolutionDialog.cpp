/*
 * Holds the state behind the Photo CD resolution dialog and turns it into the texts the window
 * shows. The constructor builds the default text and one combo entry per offered resolution,
 * recording each entry's resolution index in the block. The action methods change the choosing
 * flag, the selected entry or the depth, and each recomputes the memory line. accept then writes
 * the choice into the block. The host pointer is shared process-wide under a mutex.
 */
#include "ResolutionDialog.h"

#include "PhotoCd.h"

#include <cctype>
#include <initializer_list>
#include <mutex>

namespace kfm::photocd {

namespace {

constexpr int kMaxGroupedDigits = 12;

std::mutex hostMutex;
ResolutionDialogHost* installedHost = nullptr;

// Fills the printf-style placeholders of a language-library text with the values in order
// ("%%" is a percent sign). The text is never handed to printf, so a wrong placeholder in a
// translation cannot read what is not there.
std::string format(const std::string& pattern, std::initializer_list<std::string> values) {
    std::string out;
    auto value = values.begin();
    // A lone percent sign at the very end is copied as is.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A placeholder runs to its first letter, so "%5d" is consumed whole; placeholders beyond
        // the supplied values become empty text.
        std::size_t end = i + 1;
        while (end < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[end])))
            ++end;
        if (value != values.end())
            out += *value++;
        i = end;
    }
    return out;
}

std::string number(int value) {
    return std::to_string(value);
}

Size shownSize(int resolution, bool portrait) {
    const Size size = landscapeSize(resolution);
    return portrait ? Size{size.height, size.width} : size;
}

// The 8-bit grey rendering takes as much memory as 8-bit colour.
int bitsOf(int depth) {
    return depth == kDepthGrey8 ? 8 : depth;
}

} // namespace

std::string groupDigits(std::int64_t count) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Only the lowest 12 digits are kept; a 13-digit count loses its leading digit.
    if (digits.size() > kMaxGroupedDigits)
        digits.erase(0, digits.size() - kMaxGroupedDigits);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before each digit that starts a group of three counted from the right:
        // "1234567" becomes "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ' ';
        grouped += digits[i];
    }
    return count < 0 ? "-" + grouped : grouped;
}

ResolutionDialog::ResolutionDialog(ResolutionDialogBlock& block, unsigned availableMask,
                                   ResolutionDialogTexts texts)
    : block_(block), texts_(std::move(texts)) {
    const bool portrait = block_.portrait != 0;
    const Size base = shownSize(kBase, portrait);
    defaultText_ = format(texts_.defaultFormat, {number(base.width), number(base.height)});
    for (int i = 0; i < kResolutionCount; ++i) {
        if (!(availableMask & (1u << i)))
            continue;
        const Size size = shownSize(i, portrait);
        // If Base is not in the mask, the selection stays on the first entry.
        if (i == kBase)
            selected_ = static_cast<int>(entries_.size());
        // The entry's combo position maps to resolution i, so later reads of
        // entryResolutions[selected_] recover it.
        block_.entryResolutions[entries_.size()] = i;
        entries_.push_back(format(texts_.entryFormat, {number(size.width), number(size.height)}));
    }
    showMemory(base.width, base.height, kDepthColour24);
}

void ResolutionDialog::showMemory(int width, int height, int depth) {
    // Rows are padded to whole 32-bit words; for example, width 767 at 24 bits gives (18408 + 31)
    // / 32 * 4 = 2304 bytes.
    const std::int64_t rowBytes = (std::int64_t{width} * bitsOf(depth) + 31) / 32 * 4;
    memoryText_ = format(texts_.memoryFormat, {groupDigits(rowBytes * height)});
}

void ResolutionDialog::showSelectedMemory() {
    const bool portrait = block_.portrait != 0;
    // The bounds check keeps an empty combo from indexing a missing entry and falls back to Base.
    const Size size = choosing_ && selected_ < static_cast<int>(entries_.size())
                          ? shownSize(block_.entryResolutions[selected_], portrait)
                          : shownSize(kBase, portrait);
    showMemory(size.width, size.height, choosing_ ? depth_ : kDepthColour24);
}

void ResolutionDialog::chooseDefault() {
    choosing_ = false;
    showSelectedMemory();
}

void ResolutionDialog::chooseResolution() {
    choosing_ = true;
    showSelectedMemory();
}

void ResolutionDialog::selectEntry(int position) {
    if (!choosing_ || position < 0 || position >= static_cast<int>(entries_.size()))
        return;
    selected_ = position;
    showSelectedMemory();
}

void ResolutionDialog::setDepth(int depth) {
    if (!choosing_ || (depth != kDepthColour24 && depth != kDepthColour8 && depth != kDepthGrey8))
        return;
    depth_ = depth;
    showSelectedMemory();
}

void ResolutionDialog::accept() {
    if (!choosing_ || entries_.empty()) {
        // The default choice always means Base in 24-bit colour, whatever depth was set while
        // choosing.
        block_.resolution = 1 << kBase;
        block_.depth = kDepthColour24;
        return;
    }
    block_.resolution = 1 << block_.entryResolutions[selected_];
    block_.depth = depth_;
}

void setResolutionDialogHost(ResolutionDialogHost* host) {
    const std::lock_guard lock(hostMutex);
    installedHost = host;
}

int runResolutionDialog(HWND owner, ResolutionDialog& dialog) {
    ResolutionDialogHost* host = nullptr;
    {
        const std::lock_guard lock(hostMutex);
        // Only the pointer is copied under the lock, so the host's run executes without holding
        // the mutex.
        host = installedHost;
    }
    return host ? host->run(owner, dialog) : IDCANCEL;
}

} // namespace kfm::photocd
