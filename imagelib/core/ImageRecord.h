#pragma once
// The library's record behind an image handle. Never seen outside the library.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Bitra5.h"
#include "ObjectRecords.h"

enum KpxPermission : std::int32_t {
    kKpxFree = 0,
    kKpxRead = 1,
    kKpxWrite = 2,
    kKpxDraw = 4,
};

// Frees a BITMAPINFO block the record was given on its own; a block that lives in the memory of
// the image's DIB section goes with the section.
struct KpxInfoBlockDeleter {
    bool ownBlock = true;
    void operator()(std::uint8_t* block) const {
        if (ownBlock)
            delete[] block;
    }
};
using KpxInfoBlock = std::unique_ptr<std::uint8_t[], KpxInfoBlockDeleter>;

// A record's transparency list. Most images have none, so its entries are held apart and made
// when first written; an empty list reads as zeroed entries. Copies share the entries until one
// of them is written (the frames of an animation mostly have the same list).
class KpxTransparencyList {
public:
    using Entries = std::array<KpxTransparentEntry, kKpxMaxTransparentEntries>;

    const KpxTransparentEntry* data() const { return entries_ ? entries_->data() : none().data(); }
    const KpxTransparentEntry& operator[](std::size_t i) const { return data()[i]; }
    const KpxTransparentEntry* begin() const { return data(); }
    const KpxTransparentEntry* end() const { return data() + size(); }
    static constexpr std::size_t size() { return kKpxMaxTransparentEntries; }
    // The entries to write, this list's own (under the record's write lock).
    std::span<KpxTransparentEntry, kKpxMaxTransparentEntries> writable() { return ownEntries(); }
    // Every entry zeroed, holding nothing apart.
    void clear() { entries_.reset(); }

private:
    static const Entries& none() {
        static const Entries zeroed{};
        return zeroed;
    }
    // The entries to write: made when there are none, copied while other lists share them. A
    // list that holds its entries alone is the only way to them (others copy it only under its
    // record's lock, which the writer holds), so once the count reads 1 they are this list's.
    Entries& ownEntries() {
        if (!entries_)
            entries_ = std::make_shared<Entries>();
        else if (entries_.use_count() > 1)
            entries_ = std::make_shared<Entries>(*entries_);
        else
            std::atomic_thread_fence(std::memory_order_acquire);
        return *entries_;
    }

    std::shared_ptr<Entries> entries_;
};

// One of a record's optional texts (frame name, comment): most images have none, so a text is
// held apart and an absent one costs a pointer.
class KpxOptionalText {
public:
    KpxOptionalText() = default;
    KpxOptionalText& operator=(std::optional<std::string> text) {
        text_ = text ? std::make_unique<std::string>(std::move(*text)) : nullptr;
        return *this;
    }

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *text_; }
    std::string& operator*() { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string* operator->() { return text_.get(); }
    std::string value_or(std::string fallback) const { return text_ ? *text_ : fallback; }
    void reset() { text_.reset(); }
    operator std::optional<std::string>() const {
        return text_ ? std::optional<std::string>(*text_) : std::nullopt;
    }
    friend bool operator==(const KpxOptionalText& a, const KpxOptionalText& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const KpxOptionalText& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }

private:
    std::unique_ptr<std::string> text_;
};

// A colour table that palette images share while their colours are the same, such as the frames
// of an animation in the file's one table (see kfm::gdi::SharedColors).
using KpxSharedColors = std::shared_ptr<const RGBQUAD[]>;

// The fields are ordered so that no padding lies between them: every image of a load has one.
struct KpxImageRecord {
    std::int32_t id = 0;
    std::int32_t infoSize = 0; // bytes of the whole BITMAPINFO block
    HBITMAP bitmap = nullptr;  // owns the pixel memory
    // BITMAPINFOHEADER + colour table or bit-field masks; only the header while the colour table
    // is the shared one.
    KpxInfoBlock info;
    // The colour table while it is one that other images share (read only): the first write to
    // the table gives the record a whole block of its own (ownColors).
    KpxSharedColors sharedColors;
    std::uint8_t* bits = nullptr; // pixel rows, bottom-up, owned by the bitmap
    KpxImageRecord* previous = nullptr;
    KpxImageRecord* next = nullptr;
    std::int32_t nextFrame = 0;
    std::int32_t frameOfAnimation = 0;
    std::int32_t firstFrame = 0;
    std::atomic<std::uint32_t> checksum{0}; // 0 = not computed; readers may fill it together
    KpxTransparencyList transparency;
    std::int32_t transparencyCount = 0;
    std::int32_t maskImage = 0;
    std::int32_t explicitTransparency = 0;
    std::int32_t delay = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::int32_t disposal = 0;
    std::int32_t loopCount = -1;
    KpxOptionalText name;
    KpxOptionalText comment;
    KpxOptionalText animationComment;
    std::unique_ptr<TextObjectRecord> textObject;
    std::unique_ptr<ControlObjectRecord> controlObject;
    std::unique_ptr<VectorObjectRecord> vectorObject;
    std::unique_ptr<NPImageObjectRecord> npImageObject;
    std::int32_t previousDisposal = 0;
    RECT previousRect{};
    std::int32_t savedBackground = 0;
    // Where the last composition of this chain stopped (frame and index), valid while the
    // chains' links stay as they were at `composedVersion` (kpx::chainLinksVersion).
    std::int32_t composedFrame = 0;
    std::int32_t composedIndex = 0;
    std::uint64_t composedVersion = 0;
    std::int32_t permission = kKpxFree;
    std::int32_t holders = 0;        // lock holders sharing the permission word (readers)
    std::int32_t pendingDeletes = 0; // deletes asked for while the word was held
    std::int32_t rotateAngle = 0;
    std::int32_t derivedImage = 0;
    std::int32_t referenceCount = 1;

    // The whole BITMAPINFO block, for a caller that may write the colour table (the record takes
    // a table of its own first).
    BITMAPINFO* bitmapInfo() {
        ownColors();
        return reinterpret_cast<BITMAPINFO*>(info.get());
    }
    const BITMAPINFOHEADER& header() const {
        return *reinterpret_cast<const BITMAPINFOHEADER*>(info.get());
    }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.get()); }
    const RGBQUAD* colors() const {
        return sharedColors ? sharedColors.get()
                            : reinterpret_cast<const BITMAPINFO*>(info.get())->bmiColors;
    }
    RGBQUAD* writableColors() { return bitmapInfo()->bmiColors; }
    // Gives a record whose colour table is a shared one a whole block of its own, the same
    // colours in it. Throws std::bad_alloc when memory is short.
    void ownColors() {
        if (sharedColors)
            takeOwnColors();
    }
    BITRA5_CPP_API void takeOwnColors(); // ownColors for a record that shares its table
    // Writes the whole BITMAPINFO block, infoSize bytes, to out.
    BITRA5_CPP_API void copyInfoTo(std::uint8_t* out) const;
    std::int32_t width() const { return header().biWidth; }
    std::int32_t height() const { return header().biHeight; }
    std::int32_t bitCount() const { return header().biBitCount; }
    // Entries of the colour table: 2, 16 or 256 for palette images, 0 above 8 bits.
    std::uint32_t colorCount() const { return bitCount() <= 8 ? header().biClrUsed : 0; }
    std::uint32_t rowBytes() const;
};

// A record's whole BITMAPINFO block to read (header and colour table together) without giving
// the record a table of its own: the record's block itself, or a copy while its table is shared.
class KpxInfoView {
public:
    explicit KpxInfoView(const KpxImageRecord& record) {
        if (!record.sharedColors) {
            view_ = reinterpret_cast<const BITMAPINFO*>(record.info.get());
            return;
        }
        copy_.reset(new std::uint8_t[static_cast<std::size_t>(record.infoSize)]);
        record.copyInfoTo(copy_.get());
        view_ = reinterpret_cast<const BITMAPINFO*>(copy_.get());
    }
    const BITMAPINFO* get() const { return view_; }

private:
    std::unique_ptr<std::uint8_t[]> copy_;
    const BITMAPINFO* view_ = nullptr;
};
