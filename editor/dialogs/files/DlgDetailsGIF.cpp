/*
 * Builds the dialog that lists the blocks of a GIF file, one tree row each. ReadGifBlocks asks
 * KPXGetGifDetails for the block descriptions, doubling its buffer until they all fit. The
 * constructor takes such an array and its count and builds each row through row() and details(),
 * which fill resource texts with FillFormat. The window size is read from the kit's settings in
 * the constructor and written back in the destructor. resizeEvent shares the list's width among
 * the five columns on every resize.
 */
#include "DlgDetailsGIF.h"

#include "Kfm5ResourceIds.h"
#include "ResourceAccess.h"
#include "SizeLimits.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <cstring>

namespace kfm::dialogs {

namespace {

constexpr char kSection[] = "Dlgs\\DetailsGIF";
constexpr int kDefaultWidth = 520;
constexpr int kDefaultHeight = 440;
// Blocks asked for at first; the buffer doubles while the library fills it.
constexpr int kFirstCapacity = 64;
// 1 << 22 is 4,194,304 blocks, reached from 64 after 16 doublings; a file with more blocks is
// listed only up to this many.
constexpr int kMaxCapacity = 1 << 22;

// The width of each column in thirtieths of the list's width.
constexpr std::array<int, 5> kColumnThirtieths = {4, 13, 6, 6, 29};

// The text field need not end in a terminator, so strnlen stops at the array's end; a full array
// is taken whole and then converted from code page 1252.
QString blockText(const KpxGifBlockInfo& block) {
    const std::size_t length = strnlen(block.text, sizeof block.text);
    return kfm::ui::FromCodePage1252(std::string(block.text, length));
}

} // namespace

// Marks go in from the right every three digits and stop before a leading minus sign, and only the
// mark's first character is used. For example, 2427 with "," gets one mark at 1 ("2,427"), and
// -1234567 gets marks at 5 and then 2 ("-1,234,567").
QString GifFileSizeText(long long bytes, const QString& bytesFormat, const QString& groupMark) {
    QString digits = QString::number(bytes);
    if (!groupMark.isEmpty()) {
        const qsizetype sign = digits.startsWith('-') ? 1 : 0;
        for (qsizetype at = digits.size() - 3; at > sign; at -= 3)
            digits.insert(at, groupMark.front());
    }
    return FillFormat(bytesFormat, {digits});
}

// Each placeholder takes the next value, even when none is left, so later ones stay lined up. A
// '%' before any other character is copied, and that character is handled on the next pass. A '%'
// at the very end is copied as well. For example, "%d%% of %s" with {"5"} gives "5% of ".
QString FillFormat(const QString& format, const QStringList& values) {
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar kind = format[i + 1];
        if (kind == '%') {
            out += '%';
        } else if (kind == 's' || kind == 'd' || kind == 'u') {
            if (next < values.size())
                out += values[next];
            ++next;
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

// A count equal to the capacity may mean the buffer was cut short, so the file is scanned again
// with twice the room. Only a smaller count, or reaching kMaxCapacity, ends the loop. A negative
// count resizes to zero and gives an empty list. assign() also resets every entry to a zeroed
// block.
std::vector<KpxGifBlockInfo> ReadGifBlocks(const char* path) {
    std::vector<KpxGifBlockInfo> blocks(kFirstCapacity);
    for (;;) {
        const int capacity = static_cast<int>(blocks.size());
        const int count = KPXGetGifDetails(path, blocks.data(), capacity);
        if (count < capacity || capacity >= kMaxCapacity) {
            blocks.resize(static_cast<std::size_t>(std::max(count, 0)));
            return blocks;
        }
        blocks.assign(blocks.size() * 2, KpxGifBlockInfo{});
    }
}

// blocks may be null, and a count of zero or less adds no rows. Rows are numbered from 1.
CDlgDetailsGIF::CDlgDetailsGIF(QWidget* parent, const QString& path, long long fileSize, int count,
                               const KpxGifBlockInfo* blocks)
    : ResourceDialog(parent, kfm5res::IDD_GIF_DETAILS, kfm::ui::GetResourceHandle(), kSection) {
    using namespace kfm5res;
    auto* name = kit().add(kFileName, new QLabel(path, this));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* size =
        kit().add(kFileSize, new QLabel(GifFileSizeText(fileSize, kit().text(IDS_SIZE_BYTES, "%d"),
                                                        kit().text(IDS_DIGIT_GROUP_MARK, ",")),
                                        this));
    list_ = kit().add(kList, new QTreeWidget(this));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({kit().text(IDS_GIF_COLUMN_NUMBER), kit().text(IDS_GIF_COLUMN_KIND),
                            kit().text(IDS_GIF_COLUMN_OFFSET), kit().text(IDS_GIF_COLUMN_SIZE),
                            kit().text(IDS_GIF_COLUMN_DETAILS)});
    // Each item is built with list_ as its parent, so it adds itself to the list and the list owns
    // it.
    for (int i = 0; blocks && i < count; ++i)
        new QTreeWidgetItem(list_, row(i + 1, blocks[i]));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    kit().add(IDOK, buttons->button(QDialogButtonBox::Ok));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgDetailsGIF::accept);
    auto* facts = new QGridLayout;
    facts->addWidget(name, 0, 0);
    facts->addWidget(size, 0, 1, Qt::AlignRight);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(buttons);
    bottom->addStretch();
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(facts);
    rows->addWidget(list_, 1);
    rows->addLayout(bottom);

    setSizeGripEnabled(false); // the grip stands beside the button
    setMinimumSize(kMinWidth, kMinHeight);
    // A stored size beyond what the editor holds of a file is read as the default size; one
    // below the smallest opens at the smallest.
    int width = kit().readInt("Width", kDefaultWidth);
    int height = kit().readInt("Height", kDefaultHeight);
    // std::max(…, 1) keeps zero or negative stored sizes out of SizeWithinLimits; such sizes then
    // reach the minimum through the resize below.
    if (!SizeWithinLimits(std::max(width, 1), std::max(height, 1))) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    resize(std::max(width, kMinWidth), std::max(height, kMinHeight));
}

// The size written here is what the next constructor reads back.
CDlgDetailsGIF::~CDlgDetailsGIF() {
    kit().writeInt("Width", width());
    kit().writeInt("Height", height());
}

// Kinds 0 to 8 index kKindNames, and any other kind shows as its number. The five values follow
// the header order: number, kind, offset, size, details.
QStringList CDlgDetailsGIF::row(int number, const KpxGifBlockInfo& block) const {
    using namespace kfm5res;
    static constexpr std::array<UINT, 9> kKindNames = {
        IDS_GIF_BLOCK_EXTENSION,   IDS_GIF_BLOCK_HEADER,      IDS_GIF_BLOCK_GLOBAL_TABLE,
        IDS_GIF_BLOCK_COMMENT,     IDS_GIF_BLOCK_APPLICATION, IDS_GIF_BLOCK_GRAPHIC_CONTROL,
        IDS_GIF_BLOCK_LOCAL_TABLE, IDS_GIF_BLOCK_IMAGE,       IDS_GIF_BLOCK_PLAIN_TEXT,
    };
    const bool known = block.kind >= 0 && block.kind < static_cast<int>(kKindNames.size());
    return {QString::number(number),
            known ? kit().text(kKindNames[static_cast<std::size_t>(block.kind)])
                  : QString::number(block.kind),
            QString::number(block.offset), QString::number(block.size), details(block)};
}

QString CDlgDetailsGIF::details(const KpxGifBlockInfo& block) const {
    using namespace kfm5res;
    const auto table = [&] {
        // Clamping bits to 0..30 keeps 1 << bits within int; for example, 8 bits gives "8" and
        // "256".
        const int bits = std::clamp(block.bits, 0, 30);
        return FillFormat(kit().text(IDS_GIF_DETAIL_TABLE),
                          {QString::number(bits), QString::number(1 << bits)});
    };
    // The case numbers follow kKindNames: 1 header, 2 and 6 the colour tables, 3 comment, 4
    // application, 7 image. Kinds 0, 5 and 8, and any unknown kind, get no details.
    switch (block.kind) {
    case 1:
        return FillFormat(
            kit().text(IDS_GIF_DETAIL_HEADER),
            {blockText(block), QString::number(block.width), QString::number(block.height)});
    case 2:
    case 6:
        return table();
    case 3:
        return FillFormat(kit().text(IDS_GIF_DETAIL_COMMENT), {blockText(block)});
    case 4: {
        QString text = FillFormat(kit().text(IDS_GIF_DETAIL_APPLICATION), {blockText(block)});
        // The looping text is added only for the exact identifier "NETSCAPE2.0".
        if (blockText(block) == "NETSCAPE2.0")
            text += kit().text(IDS_GIF_DETAIL_LOOPING);
        return text;
    }
    case 7:
        return FillFormat(kit().text(IDS_GIF_DETAIL_IMAGE),
                          {QString::number(block.width), QString::number(block.height)});
    default:
        return {};
    }
}

void CDlgDetailsGIF::resizeEvent(QResizeEvent* event) {
    ResourceDialog::resizeEvent(event);
    // The viewport's width is shared out, and integer division truncates each column. For example,
    // a width of 480 gives 64, 208, 96, 96 and 464.
    const int width = list_->viewport()->width();
    for (int column = 0; column < static_cast<int>(kColumnThirtieths.size()); ++column)
        list_->setColumnWidth(column,
                              width * kColumnThirtieths[static_cast<std::size_t>(column)] / 30);
}

} // namespace kfm::dialogs
