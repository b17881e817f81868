/*
 * Serves the library's vector-format calls: the table of formats by extension and id, detection of
 * a file's format from its bytes, file info, and the loading, drawing, saving and clipboard
 * exchange of Windows metafiles, the one format kept in memory. Loaded images live in a handle map
 * guarded by nodesLock, and every handle call looks up its node and works on it under that lock.
 * initVectorFormats must run before the format calls, because it fills in the names and the import
 * and export orders. Drawings in structured storage are recognised through the storage module by
 * their stream named Header.
 */
#include "VectorFormats.h"

#include "Bitra5ResourceIds.h"
#include "FormatSniffing.h"
#include "StorageModule.h"
#include "clipboard/Clipboard.h"
#include "debug/DebugOutput.h"
#include "memory/GlobalMemory.h"
#include "metafile/EnhMetafile.h"
#include "metafile/PlaceableHeader.h"
#include "metafile/WinMetafile.h"
#include "metafile/WmfToEmf.h"
#include "resources/ResourceLibrary.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using kpx::kVectorKtf;
using kpx::kVectorKvp;
using kpx::kVectorWmf;

struct VectorRow {
    const char* extension;
    std::int32_t formatId;
    unsigned nameId;
};

// Rows are found by id or by extension. Two rows share ".ktf", and the lookup by extension takes
// the last one that matches.
constexpr VectorRow kRows[] = {
    {".wmf", 1010, bitra5res::IDS_VECTOR_WMF},         {".emf", 1020, bitra5res::IDS_VECTOR_EMF},
    {".kvp", 1030, bitra5res::IDS_VECTOR_KVP},         {".ktf", 1040, bitra5res::IDS_VECTOR_KTF},
    {".ktf", 1041, bitra5res::IDS_VECTOR_KTF_STORAGE}, {".kwe", 1050, bitra5res::IDS_VECTOR_KWE},
    {".cdr", 1060, bitra5res::IDS_VECTOR_CDR},         {".dxf", 1070, bitra5res::IDS_VECTOR_DXF},
    {".plt", 1080, bitra5res::IDS_VECTOR_PLT},         {".hgl", 1081, bitra5res::IDS_VECTOR_HGL},
    {".eps", 1090, bitra5res::IDS_VECTOR_EPS},         {".ai", 1100, bitra5res::IDS_VECTOR_AI},
    {".pdf", 1110, bitra5res::IDS_VECTOR_PDF},         {".dwg", 1120, bitra5res::IDS_VECTOR_DWG},
    {".cmx", 1130, bitra5res::IDS_VECTOR_CMX},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
constexpr char kImportFilterFile[] = "IMPSI2.FLT";
// 64 MiB, the most bytes a metafile may have to be loaded whole.
constexpr std::size_t kMaxVectorFileBytes = std::size_t{64} << 20;

struct Tables {
    // Filled from kRows in the same order, so a row index also indexes this array.
    KpxFormatEntry entries[kRowCount] = {};
    std::vector<int> importOrder; // row indexes
    std::vector<int> exportOrder;
    // Filled by LoadStringA, which truncates to the buffer and ends the text with a terminator.
    char placeableDescription[51] = {};
    char plainDescription[51] = {};
};
Tables& tables() {
    static Tables t;
    return t;
}

// A loaded Windows metafile: its records (without a placeable header) and its size.
struct WmfData {
    bool hasSize = false;
    float widthMm = 0;
    float heightMm = 0;
    std::vector<std::uint8_t> bits;
};

struct VectorNode {
    std::int32_t formatId = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t extra = 0;
    WmfData wmf;
};

std::mutex nodesLock;
// The map keeps handles sorted, which addNode needs to find the smallest free handle.
std::map<KdrHandle, std::unique_ptr<VectorNode>>& nodes() {
    static std::map<KdrHandle, std::unique_ptr<VectorNode>> n;
    return n;
}
// Set while a file load runs, so that loads from several threads follow one another.
std::atomic<bool> loadBusy{false};
// The count of KDRInitLibraries calls not yet matched by KDRFreeLibraries.
std::atomic<int> libraryReferences{0};

int rowOfId(std::int32_t id) {
    for (int i = 0; i < kRowCount; ++i)
        if (kRows[i].formatId == id)
            return i;
    // -1 for an id that has no row.
    return -1;
}

std::vector<int> rowsOf(std::initializer_list<std::int32_t> ids) {
    std::vector<int> rows;
    // An unknown id adds -1. Every id passed in by initVectorFormats has a row.
    for (const std::int32_t id : ids)
        rows.push_back(rowOfId(id));
    return rows;
}

bool importFilterPresent() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // The filter file is looked for next to the running program, found through /proc/self/exe.
    return !error && std::filesystem::exists(program.parent_path() / kImportFilterFile, error);
}

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian. The caller must make sure at+1, or at+3 for u32, lies within the vector.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

bool isPlaceable(const std::vector<std::uint8_t>& b) {
    return kfm::metafile::readPlaceableBox(b).has_value();
}
bool isPlainMetafile(const std::vector<std::uint8_t>& b) {
    // The length check keeps both u16 reads inside the bytes, so a shorter head is simply no
    // metafile.
    return b.size() >= 6 && u16(b, 0) == 1 && u16(b, 4) == 0x0300;
}
bool isKvp(const std::vector<std::uint8_t>& b) {
    // The word at 2 must lie between 1 and 5.
    return b.size() >= 4 && u16(b, 0) == 666 && u16(b, 2) >= 1 && u16(b, 2) <= 5;
}
bool isPlainKtf(const std::vector<std::uint8_t>& b) {
    // 92 bytes are needed, which is why formatOfContent reads a head of that size.
    return b.size() >= 92 && u32(b, 4) == 0xD4015ADDu && u32(b, 8) == 0x12345678u;
}

// A KTF drawing in structured storage keeps a header of at least 84 bytes in its stream "Header":
// the mark 0x24522690 at 4 and the drawing's version, at most 0x30000, at 8.
constexpr std::size_t kKtfStorageHeaderSize = 84;

// The version a KTF drawing in structured storage states in its Header stream; nullopt for any
// other file.
std::optional<std::uint32_t> ktfStorageVersion(const char* path, std::int32_t offset) {
    // The file goes back through the module's close when this scope ends, and the stream goes
    // first, being declared later.
    const kpx::storage::File file = kpx::storage::open(path, offset);
    if (!file)
        return std::nullopt;
    const kpx::storage::Stream stream = kpx::storage::stream(*file, "Header");
    std::vector<std::uint8_t> header(kKtfStorageHeaderSize);
    // The size is checked before reading, and the read must give all 84 bytes, so a short Header
    // stream counts as no drawing.
    if (!stream || stream->size() < static_cast<std::int64_t>(header.size()) ||
        stream->read(header.data(), static_cast<std::uint32_t>(header.size())) !=
            static_cast<std::int64_t>(header.size()))
        return std::nullopt;
    if (u32(header, 4) != 0x24522690u || u32(header, 8) > 0x30000u)
        return std::nullopt;
    return u32(header, 8);
}

std::vector<std::uint8_t> readHead(const char* path, std::int32_t offset, std::size_t size) {
    std::vector<std::uint8_t> head(size);
    std::ifstream in(path, std::ios::binary);
    // The size cannot be known in advance, so a short file is not a failure.
    if (!in || offset < 0 || !in.seekg(offset))
        return {};
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(size));
    // Cut to the bytes actually read. The file-type tests check the length and fail on a head that
    // is too short.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

// The format the file's first bytes show, tested in the table's order (metafile, kvp, KTF);
// byExtension when they show none.
std::int32_t formatOfContent(const char* path, std::int32_t offset, std::int32_t byExtension) {
    // A missing file gives an empty head, every test fails, and the result is the format by
    // extension.
    const std::vector<std::uint8_t> head = readHead(path, offset, 92);
    if (isPlaceable(head) || isPlainMetafile(head))
        return kVectorWmf;
    if (isKvp(head))
        return kVectorKvp;
    // The structured-storage test runs last because it opens the file, and possibly the module,
    // again.
    if (isPlainKtf(head) || ktfStorageVersion(path, offset))
        return kVectorKtf;
    return byExtension;
}

std::int32_t fileSizeFrom(const char* path, std::int32_t offset) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // An offset past the end gives 0, and a size above INT32_MAX is capped, since the info's field
    // is 32-bit.
    if (error || static_cast<std::uintmax_t>(offset) > size)
        return 0;
    return static_cast<std::int32_t>(std::min<std::uintmax_t>(size - offset, INT32_MAX));
}

// The info of a Windows metafile from its first bytes; false when they are none.
bool wmfInfo(const std::vector<std::uint8_t>& head, KdrFileInfo& info) {
    if (isPlaceable(head)) {
        const auto box = kfm::metafile::readPlaceableBox(head);
        // The box's corners may come in either order, so the sides are taken as absolute
        // differences in box units, and extra keeps the units per inch.
        info.width = std::abs(box->right - box->left);
        info.height = std::abs(box->bottom - box->top);
        info.extra = box->unitsPerInch;
        // Copies at most size-1 bytes into info, which defaultInfo has zeroed, so the text always
        // ends with a terminator.
        std::strncpy(info.description, tables().placeableDescription, sizeof info.description - 1);
        return true;
    }
    if (isPlainMetafile(head)) {
        std::strncpy(info.description, tables().plainDescription, sizeof info.description - 1);
        return true;
    }
    return false;
}

void defaultInfo(std::int32_t id, std::int32_t fileSize, KdrFileInfo& info) {
    // Zeroed first, so every field a format's step leaves alone reads 0, apart from the 299 by 299
    // size every format starts with.
    std::memset(&info, 0, sizeof info);
    info.formatId = id;
    info.fileSize = fileSize;
    info.width = 299;
    info.height = 299;
    if (id == kVectorKvp)
        info.extra = 1;
}

// The info step of a format; false when the file is not of it.
bool formatInfo(const char* path, std::int32_t offset, std::int32_t id, KdrFileInfo& info) {
    defaultInfo(id, fileSizeFrom(path, offset), info);
    // For a metafile, the head's shape decides whether the file is of the format, and the info's
    // size comes from the placeable box.
    if (id == kVectorWmf)
        return wmfInfo(readHead(path, offset, kfm::metafile::kPlaceableHeaderSize), info);
    // A KTF drawing in structured storage gives its extra value from its Header stream. Where
    // that header keeps it is not fixed: it is taken to be the version at 8, the one value the
    // header is known to hold besides its mark.
    if (id != kVectorKvp)
        if (const auto version = ktfStorageVersion(path, offset))
            info.extra = static_cast<std::int32_t>(*version);
    // Every other format counts as matched, and its info keeps the defaults.
    return true;
}

// Keeps the records of a Windows metafile and its size in millimetres (a plain metafile has
// none: its records give its size when it is drawn).
bool keepWmf(std::vector<std::uint8_t> bytes, VectorNode& node) {
    const bool placeable = isPlaceable(bytes);
    // The records start after the placeable header. Both isPlaceable and isPlainMetafile must
    // agree before anything is kept.
    if (placeable)
        bytes.erase(bytes.begin(), bytes.begin() + kfm::metafile::kPlaceableHeaderSize);
    if (!isPlainMetafile(bytes))
        return false;
    node.wmf.bits = std::move(bytes);
    if (placeable && node.extra > 0) {
        // Box units over units per inch gives inches, and times 25.4 gives mm: a width of 1440
        // with 1440 units per inch is 25.4 mm.
        node.wmf.widthMm = static_cast<float>(node.width * 25.4 / node.extra);
        node.wmf.heightMm = static_cast<float>(node.height * 25.4 / node.extra);
        // A size of exactly 299 by 299 mm counts as no size.
        node.wmf.hasSize = !(node.wmf.widthMm == 299.0f && node.wmf.heightMm == 299.0f);
    }
    return true;
}

std::unique_ptr<VectorNode> wmfNode(const KdrFileInfo& info) {
    auto node = std::make_unique<VectorNode>();
    node->formatId = info.formatId;
    node->width = info.width;
    node->height = info.height;
    node->extra = info.extra;
    return node;
}

KdrHandle addNode(std::unique_ptr<VectorNode> node) {
    const std::lock_guard guard(nodesLock);
    auto& all = nodes();
    // Walks the sorted handles from 1 and stops at the first gap, so with handles 1, 2 and 4 the
    // new one is 3, and with 1, 2 and 3 it is 4.
    KdrHandle id = 1;
    for (const auto& [used, _] : all) {
        if (used != id)
            break;
        ++id;
    }
    // 0 means failure to every caller, so a handle that overflows to 0 or below is not given out.
    if (id <= 0)
        return 0;
    all.emplace(id, std::move(node));
    return id;
}

// Runs f on the node of the handle under the list's lock; fallback when there is none.
template <typename F, typename R> R withNode(KdrHandle image, R fallback, F f) {
    const std::lock_guard guard(nodesLock);
    const auto found = nodes().find(image);
    // The lock is held while f runs, so a node cannot be deleted while it is drawn, copied or
    // saved.
    return found == nodes().end() ? fallback : f(*found->second);
}

int saveWmf(const WmfData& wmf, const char* path) {
    std::vector<std::uint8_t> out;
    if (wmf.hasSize) {
        // Hundredths of a millimetre to thousandths of an inch, halved into the header's range.
        long right = std::lround(wmf.widthMm * 100.0 * 1000.0 * 0.0003937008);
        long bottom = std::lround(wmf.heightMm * 100.0 * 1000.0 * 0.0003937008);
        // Halving both sides keeps the aspect ratio: 1000 by 500 mm gives 39370 by 19685, then
        // 19685 by 9842.
        while (right > 32000 || bottom > 32000) {
            right /= 2;
            bottom /= 2;
        }
        kfm::metafile::WmfPlaceableBox box;
        box.right = static_cast<int>(right);
        box.bottom = static_cast<int>(bottom);
        box.unitsPerInch = 1000;
        out = kfm::metafile::placeableHeaderOf(box);
    }
    // Without a size the records are written as a plain metafile rather than under an empty box.
    out.insert(out.end(), wmf.bits.begin(), wmf.bits.end());
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // The file must be both fully written and closed without error for the save to count.
    return std::fclose(file) == 0 && written ? 1 : 0;
}

// The picture's metafile size: 0.01 mm, 0 and 0 when it has none.
METAFILEPICT pictureSizeOf(const WmfData& wmf) {
    // MM_ANISOTROPIC with extents in 0.01 mm. Zero extents leave the size to whoever plays the
    // metafile.
    METAFILEPICT picture{MM_ANISOTROPIC, 0, 0, nullptr};
    if (wmf.hasSize) {
        picture.xExt = static_cast<LONG>(std::lround(wmf.widthMm * 100.0));
        picture.yExt = static_cast<LONG>(std::lround(wmf.heightMm * 100.0));
    }
    return picture;
}

int drawWmf(HDC dc, const WmfData& wmf, int left, int top, int right, int bottom) {
    // An empty or inverted rectangle draws nothing and returns 0.
    if (right <= left || bottom <= top)
        return 0;
    const METAFILEPICT size = pictureSizeOf(wmf);
    // The records become a temporary enhanced metafile, sized by the picture, which is deleted
    // once it has been played.
    HENHMETAFILE metafile =
        SetWinMetaFileBits(static_cast<UINT>(wmf.bits.size()), wmf.bits.data(), nullptr, &size);
    if (!metafile)
        return 0;
    // The right and bottom edges are passed as the last pixel inside the rectangle, not the first
    // one outside it.
    const RECT rect{left, top, right - 1, bottom - 1};
    const BOOL played = PlayEnhMetaFile(dc, metafile, &rect);
    DeleteEnhMetaFile(metafile);
    return played ? 1 : 0;
}

// The metafile picture of a Windows metafile, with a new metafile the caller owns.
bool metafilePictureOf(const WmfData& wmf, METAFILEPICT& picture) {
    const HMETAFILE metafile =
        SetMetaFileBitsEx(static_cast<UINT>(wmf.bits.size()), wmf.bits.data());
    if (!metafile)
        return false;
    picture = pictureSizeOf(wmf);
    picture.hMF = metafile;
    return true;
}

// Hands the picture to the clipboard, which then owns it; false when it did not take it.
bool putOnClipboard(HWND window, const METAFILEPICT& picture, bool emptyFirst) {
    if (!OpenClipboard(window))
        return false;
    if (emptyFirst)
        EmptyClipboard();
    const HGLOBAL block = kfm::clipboard::blockOfMetafilePicture(picture);
    // Once SetClipboardData takes the block, the clipboard owns it; otherwise it is freed here so
    // that nothing leaks.
    const bool taken = block && SetClipboardData(CF_METAFILEPICT, block);
    if (block && !taken)
        GlobalFree(block);
    CloseClipboard();
    return taken;
}

// A node of the clipboard's metafile picture: its records and its extents as the size.
std::unique_ptr<VectorNode> nodeOfPictureBlock(HGLOBAL block) {
    const auto found = block ? kfm::clipboard::metafilePictureInBlock(block) : std::nullopt;
    if (!found)
        return nullptr;
    const METAFILEPICT& picture = *found;
    // A first call with no buffer gives the size of the records, and the second call copies them.
    const UINT size = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
    if (size == 0)
        return nullptr;
    auto node = std::make_unique<VectorNode>();
    node->formatId = kVectorWmf;
    // The extents, in 0.01 mm, become the node's width and height.
    node->width = picture.xExt;
    node->height = picture.yExt;
    node->wmf.bits.resize(size);
    GetMetaFileBitsEx(picture.hMF, size, node->wmf.bits.data());
    // A picture without a size (extents 0, or negative ones that give only the aspect ratio)
    // stays without one, so that it is saved plain rather than under an empty box.
    node->wmf.hasSize = picture.xExt > 0 && picture.yExt > 0;
    if (node->wmf.hasSize) {
        node->wmf.widthMm = static_cast<float>(picture.xExt / 100.0);
        node->wmf.heightMm = static_cast<float>(picture.yExt / 100.0);
    }
    return node;
}

int enumerate(const std::vector<int>& order, int index, KpxFormatEntry* entry) {
    // Out-of-range indexes and a null entry give 0. Otherwise the entry of the row at that place
    // in the order is copied.
    if (index < 0 || static_cast<std::size_t>(index) >= order.size() || !entry)
        return 0;
    *entry = tables().entries[order[static_cast<std::size_t>(index)]];
    return 1;
}

} // namespace

namespace kpx {

void initVectorFormats(HINSTANCE resources) {
    Tables& t = tables();
    for (int i = 0; i < kRowCount; ++i) {
        KpxFormatEntry& entry = t.entries[i];
        // Zeroed so that the strncpy calls below, limited to size-1, always leave a terminator.
        std::memset(&entry, 0, sizeof entry);
        std::strncpy(entry.extension, kRows[i].extension, sizeof entry.extension - 1);
        entry.formatId = kRows[i].formatId;
        char name[260] = {};
        // A missing resource string leaves the name empty.
        LoadStringA(resources, kRows[i].nameId, name, sizeof name);
        std::strncpy(entry.name, name, sizeof entry.name - 1);
    }
    LoadStringA(resources, bitra5res::IDS_WMF_PLACEABLE, t.placeableDescription,
                sizeof t.placeableDescription);
    LoadStringA(resources, bitra5res::IDS_WMF_PLAIN, t.plainDescription, sizeof t.plainDescription);
    // Import and export share the first six rows. Without the filter, imports number 14 and
    // exports 9; with it, 12 and 6.
    t.importOrder = rowsOf({1010, 1020, 1041, 1070, 1080, 1081});
    t.exportOrder = t.importOrder;
    if (importFilterPresent()) {
        const auto more = rowsOf({1030, 1040, 1050, 1060, 1120, 1130});
        t.importOrder.insert(t.importOrder.end(), more.begin(), more.end());
    } else {
        const auto more = rowsOf({1090, 1100, 1030, 1040, 1050, 1060, 1120, 1130});
        t.importOrder.insert(t.importOrder.end(), more.begin(), more.end());
        const auto exports = rowsOf({1090, 1100, 1110});
        t.exportOrder.insert(t.exportOrder.end(), exports.begin(), exports.end());
    }
}

void exitVectorFormats() {
    const std::lock_guard guard(nodesLock);
    if (!nodes().empty())
        kfm::debug::printf("KDR32: Free %d images !\n", static_cast<int>(nodes().size()));
    nodes().clear();
}

std::vector<std::uint8_t> readFileFrom(const char* path, std::int32_t offset) {
    if (!path || offset < 0)
        return {};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    // The file must have at least one byte past the offset and at most kMaxVectorFileBytes from
    // there on.
    if (size <= offset || static_cast<std::size_t>(size - offset) > kMaxVectorFileBytes)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - offset));
    in.seekg(offset);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {};
    return bytes;
}

bool takeBusyFlag(std::atomic<bool>& flag) {
    // 200 tries 25 ms apart, about five seconds, before giving up.
    for (int i = 0; i < 200; ++i) {
        bool expected = false;
        if (flag.compare_exchange_strong(expected, true))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

KdrHandle loadWmfFromBytes(std::vector<std::uint8_t> bytes) {
    KdrFileInfo info{};
    defaultInfo(kVectorWmf,
                static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX)), info);
    // The size check and the metafile test both come before any node is made.
    if (bytes.size() > kMaxVectorFileBytes || !wmfInfo(bytes, info))
        return 0;
    auto node = wmfNode(info);
    // Only a node whose records pass keepWmf is given a handle.
    return keepWmf(std::move(bytes), *node) ? addNode(std::move(node)) : 0;
}

} // namespace kpx

int KDRCountImportFormats() {
    return static_cast<int>(tables().importOrder.size());
}
int KDRCountExportFormats() {
    return static_cast<int>(tables().exportOrder.size());
}
int KDREnumerateImportFormats(int index, KpxFormatEntry* entry) {
    return enumerate(tables().importOrder, index, entry);
}
int KDREnumerateExportFormats(int index, KpxFormatEntry* entry) {
    return enumerate(tables().exportOrder, index, entry);
}

int KDRGetFormatName(int formatId, KpxFormatEntry* entry) {
    // Ids outside 1001 to 1999 are turned away before the table is searched.
    const int row = formatId >= 1001 && formatId <= 1999 ? rowOfId(formatId) : -1;
    if (row < 0 || !entry)
        return 0;
    *entry = tables().entries[row];
    return 1;
}

int KDRGetFormatFileExt(const char* path) {
    if (!path)
        return 0;
    const kpx::PathParts parts = kpx::splitPath(path);
    // A path whose name part is "*", or one without an extension, gives 0.
    if (parts.name == "*" || parts.extension.empty())
        return 0;
    std::int32_t id = 0;
    for (const VectorRow& row : kRows)
        if (parts.extension == row.extension)
            id = row.formatId;
    return id;
}

int KDRGetFormatFileOffset(const char* path, std::int32_t offset) {
    if (!path || kpx::splitPath(path).name == "*")
        return 0;
    // Format found from the file's bytes first, and the extension only when they show none.
    return formatOfContent(path, offset, KDRGetFormatFileExt(path));
}
int KDRGetFormatFile(const char* path) {
    return KDRGetFormatFileOffset(path, 0);
}

int KDRGetInfoFileOffset(const char* path, std::int32_t offset, KdrFileInfo* info) {
    const std::int32_t id = KDRGetFormatFileExt(path);
    // The info's format comes from the extension alone, not from the file's bytes.
    if (!id || !info)
        return 0;
    return formatInfo(path, offset, id, *info) ? 1 : 0;
}
int KDRGetInfoFile(const char* path, KdrFileInfo* info) {
    return KDRGetInfoFileOffset(path, 0, info);
}

KdrHandle KDRLoadImageOffset(const char* path, std::int32_t offset, int) {
    // Returns 0 when another load keeps the flag for longer than takeBusyFlag waits.
    if (!kpx::takeBusyFlag(loadBusy))
        return 0;
    KdrHandle handle = 0;
    KdrFileInfo info{};
    const std::int32_t id = KDRGetFormatFileExt(path);
    // Only Windows metafiles load: the other formats need the outside drawing libraries.
    if (id == kVectorWmf && formatInfo(path, offset, id, info)) {
        auto node = wmfNode(info);
        // The whole file is read again from the offset, up to kMaxVectorFileBytes, and its records
        // are checked once more.
        if (keepWmf(kpx::readFileFrom(path, offset), *node))
            handle = addNode(std::move(node));
    }
    // Cleared on every path after the flag was taken, whether or not the load succeeded.
    loadBusy = false;
    return handle;
}
KdrHandle KDRLoadImage(const char* path, int flags) {
    return KDRLoadImageOffset(path, 0, flags);
}

int KDRStretchDraw(HDC dc, int left, int top, int right, int bottom, KdrHandle image) {
    return withNode(image, 0, [&](const VectorNode& node) {
        // Handles of other formats draw nothing.
        return node.formatId == kVectorWmf ? drawWmf(dc, node.wmf, left, top, right, bottom) : 0;
    });
}

int KDRGetMetafile(METAFILEPICT* picture, KdrHandle image) {
    if (!picture)
        return 0;
    return withNode(image, 0, [&](const VectorNode& node) {
        // On success the caller owns picture->hMF.
        return node.formatId == kVectorWmf && metafilePictureOf(node.wmf, *picture) ? 1 : 0;
    });
}

int KDRCopyImageToClipboard(HWND window, KdrHandle image, int format, int emptyFirst) {
    // Only metafile pictures are served.
    if (format != static_cast<int>(CF_METAFILEPICT))
        return 0;
    METAFILEPICT picture{};
    // The node's lock is released again before the clipboard is opened.
    if (!KDRGetMetafile(&picture, image))
        return 0;
    if (putOnClipboard(window, picture, emptyFirst != 0))
        return 1;
    // The clipboard did not take the picture, so the new metafile is deleted here.
    DeleteMetaFile(picture.hMF);
    return 0;
}

KdrHandle KDRCreateImageFromClipboard(HWND window) {
    if (!OpenClipboard(window))
        return 0;
    std::unique_ptr<VectorNode> node;
    if (IsClipboardFormatAvailable(CF_METAFILEPICT))
        node = nodeOfPictureBlock(static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT)));
    CloseClipboard();
    // Any node is added only after the clipboard has been closed.
    return node ? addNode(std::move(node)) : 0;
}

int KDRSaveImage(KdrHandle image, const char* path, int formatId, int) {
    if (formatId != kVectorWmf || !path)
        return 0;
    return withNode(image, 0, [&](const VectorNode& node) {
        // Only nodes held as Windows metafiles can be saved, and only in that format.
        return node.formatId == kVectorWmf ? saveWmf(node.wmf, path) : 0;
    });
}

int KDRDeleteImage(KdrHandle image) {
    const std::lock_guard guard(nodesLock);
    // 1 when the handle existed and its node was freed.
    return nodes().erase(image) ? 1 : 0;
}

int KDRWidth(KdrHandle image) {
    return withNode(image, 0, [](const VectorNode& node) { return node.width; });
}
int KDRHeight(KdrHandle image) {
    return withNode(image, 0, [](const VectorNode& node) { return node.height; });
}

int KDRBreakLoad() {
    return 0;
}

int KDRInitLibraries() {
    // Returns the count after this call.
    return ++libraryReferences;
}
int KDRFreeLibraries() {
    int current = libraryReferences.load();
    // Decrements only while the count is above 0, so extra calls never push it below 0. The loop
    // retries when another thread changed the count in between.
    while (current > 0 && !libraryReferences.compare_exchange_weak(current, current - 1)) {
    }
    // The count after this call, or 0 when it was already 0.
    return current > 0 ? current - 1 : 0;
}
