/*
 * Maps format numbers to codec entries and runs their routines. Entries registered at run time,
 * kept in a map under a mutex, take precedence over the built-in table. Each entry point sets the
 * current stream with a CurrentStreamScope (null for paths, the stream for stream calls) and then
 * checks its arguments. It then runs the codec routine inside guarded, which turns any escaping
 * exception into a result code. Callback streams are wrapped in a CallbackByteStream for the
 * length of one call and handed to the byte-stream entry points.
 */
#include "FormatDispatch.h"

#include "FormatId.h"
#include "IoLayer.h"

#include <map>
#include <mutex>
#include <new>

namespace {

// The one mutex guards every read and change of the map.
struct Registrations {
    std::mutex mutex;
    std::map<std::int32_t, KpxCodecEntry> entries;
};

Registrations& registrations() {
    // Never deleted, so no static destructor runs at exit and calls made during shutdown still
    // find the registry.
    static auto* r = new Registrations; // lives until the library's unload
    return *r;
}

KpxResult resultOfStreamError(BitraError code) {
    switch (code) {
    case kBitraOutOfMemory:
        return kKpxOutOfMemory;
    case kBitraCannotOpen:
        return kKpxCannotOpen;
    case kBitraReadError:
        return kKpxReadError;
    // Any other stream error, including ones not listed, counts as bad data.
    default:
        return kKpxBadData;
    }
}

// Runs a codec routine; an exception that escapes it is a failure with a result code.
template <typename Routine> KpxResult guarded(Routine&& routine) {
    try {
        return routine();
    } catch (const BitraException& e) {
        // BitraException is caught before the catch-all, so stream errors keep their meaning as
        // result codes.
        return resultOfStreamError(e.code());
    } catch (const std::bad_alloc&) {
        return kKpxOutOfMemory;
    } catch (...) {
        return kKpxBadData;
    }
}

// Gives the GIF writer the transparent colour and logical screen it expects. A single image
// without a screen of its own is written on a screen of its size; an animation of one frame
// keeps its screen, since the frame keeps its place on it.
void prepareGifSave(KpxCodecContext* context, const KpxTransparentEntry* transparent,
                    std::int32_t count) {
    // Cleared first, so only a first entry with mode 1 sets a transparent colour.
    context->transparentColor = kKpxNoTransparentColor;
    if (context->frameCount == 1 && (context->screenWidth <= 0 || context->screenHeight <= 0)) {
        context->screenWidth = context->width;
        context->screenHeight = context->height;
    }
    // Only the first entry counts. Its blue value, masked to 8 bits, becomes the index shifted
    // into bits 16 to 23 alongside the flag; for example, blue 5 gives the flag combined with
    // 0x050000.
    if (transparent && count >= 1 && transparent[0].mode == 1)
        context->transparentColor =
            kKpxTransparentIndexFlag |
            ((static_cast<std::uint32_t>(transparent[0].blue) & 0xFF) << 16);
}

} // namespace

// The entry is copied, and it replaces any earlier one with the same format number. Every non-null
// entry succeeds.
int KpxRegisterCodec(const KpxCodecEntry* entry) {
    if (!entry)
        return 0;
    Registrations& r = registrations();
    std::lock_guard lock(r.mutex);
    r.entries[entry->formatId] = *entry;
    return 1;
}

// After removal, lookups for that number fall back to the built-in table.
void KpxUnregisterCodec(std::int32_t formatId) {
    Registrations& r = registrations();
    std::lock_guard lock(r.mutex);
    r.entries.erase(formatId);
}

// The registry is searched under the lock, and the lock is released when the inner block ends,
// before the built-in table is scanned.
KpxCodecEntry KpxFindCodec(std::int32_t formatId) {
    {
        Registrations& r = registrations();
        std::lock_guard lock(r.mutex);
        if (const auto it = r.entries.find(formatId); it != r.entries.end())
            return it->second;
    }
    const kpx::CodecTableView table = kpx::builtInCodecs();
    // Format number 0 never matches a built-in entry.
    for (int i = 0; i < table.count; ++i)
        if (formatId != 0 && table.entries[i].formatId == formatId)
            return table.entries[i];
    // Not found: every routine is null, so each caller below returns kKpxBadData.
    return KpxCodecEntry{formatId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

KpxResult kpx::getInfoWithCodec(const KpxCodecEntry& codec, KpxCodecContext* context,
                                const char* path, std::int32_t offset,
                                KpxTransparentEntry* transparent, std::int32_t* count) {
    // The scope is set before the checks, so it also covers the early return.
    kpx::CurrentStreamScope medium(nullptr);
    if (!context || !path || !codec.info)
        return kKpxBadData;
    return guarded([&] { return codec.info(context, path, offset, transparent, count); });
}

KpxResult kpx::loadWithCodec(const KpxCodecEntry& codec, KpxCodecContext* context, const char* path,
                             std::int32_t offset, KpxProgressProc progress,
                             KpxTransparentEntry* transparent, std::int32_t* count) {
    kpx::CurrentStreamScope medium(nullptr);
    if (!context || !path || !codec.load)
        return kKpxBadData;
    return guarded([&] { return codec.load(context, path, offset, progress, transparent, count); });
}

KpxResult KpxGetInfoByFormat(KpxCodecContext* context, const char* path, std::int32_t offset,
                             std::int32_t formatId, KpxTransparentEntry* transparent,
                             std::int32_t* count) {
    return kpx::getInfoWithCodec(KpxFindCodec(formatId), context, path, offset, transparent, count);
}

KpxResult KpxLoadByFormat(KpxCodecContext* context, const char* path, std::int32_t offset,
                          std::int32_t formatId, KpxProgressProc progress,
                          KpxTransparentEntry* transparent, std::int32_t* count) {
    return kpx::loadWithCodec(KpxFindCodec(formatId), context, path, offset, progress, transparent,
                              count);
}

KpxResult KpxSaveByFormat(KpxCodecContext* context, const char* path, std::int32_t formatId,
                          KpxProgressProc progress, const KpxTransparentEntry* transparent,
                          std::int32_t count) {
    kpx::CurrentStreamScope medium(nullptr);
    const KpxCodecEntry codec = KpxFindCodec(formatId);
    if (!context || !path || !codec.save)
        return kKpxBadData;
    // The GIF preparation writes into the caller's context before the save runs.
    if (formatId == formatNumber(FormatId::Gif))
        prepareGifSave(context, transparent, count);
    return guarded([&] { return codec.save(context, path, progress, transparent, count); });
}

KpxResult KpxGetInfoByFormatOleStream(KpxCodecContext* context, KpxByteStream* stream,
                                      std::int32_t formatId, KpxTransparentEntry* transparent,
                                      std::int32_t* count) {
    // The stream stays current for the whole call, including the codec routine.
    kpx::CurrentStreamScope medium(stream);
    const KpxCodecEntry codec = KpxFindCodec(formatId);
    if (!context || !stream || !codec.streamInfo)
        return kKpxBadData;
    return guarded([&] { return codec.streamInfo(context, stream, transparent, count); });
}

KpxResult KpxLoadByFormatOleStream(KpxCodecContext* context, KpxByteStream* stream,
                                   std::int32_t formatId, KpxProgressProc progress,
                                   KpxTransparentEntry* transparent, std::int32_t* count) {
    kpx::CurrentStreamScope medium(stream);
    const KpxCodecEntry codec = KpxFindCodec(formatId);
    if (!context || !stream || !codec.streamLoad)
        return kKpxBadData;
    return guarded([&] { return codec.streamLoad(context, stream, progress, transparent, count); });
}

KpxResult KpxSaveByFormatOleStream(KpxCodecContext* context, KpxByteStream* stream,
                                   std::int32_t formatId, KpxProgressProc progress,
                                   const KpxTransparentEntry* transparent, std::int32_t count) {
    kpx::CurrentStreamScope medium(stream);
    const KpxCodecEntry codec = KpxFindCodec(formatId);
    if (!context || !stream || !codec.streamSave)
        return kKpxBadData;
    return guarded([&] { return codec.streamSave(context, stream, progress, transparent, count); });
}

KpxResult KpxGetInfoByFormatStreamCB(KpxCodecContext* context, KpxStreamCallbacks* stream,
                                     std::int32_t formatId, KpxTransparentEntry* transparent,
                                     std::int32_t* count) {
    if (!stream)
        return kKpxBadData;
    // The adapter lives on this call's stack, so nothing may keep it after the call returns.
    kpx::CallbackByteStream adapter(stream);
    return KpxGetInfoByFormatOleStream(context, &adapter, formatId, transparent, count);
}

KpxResult KpxLoadByFormatStreamCB(KpxCodecContext* context, KpxStreamCallbacks* stream,
                                  std::int32_t formatId, KpxProgressProc progress,
                                  KpxTransparentEntry* transparent, std::int32_t* count) {
    if (!stream)
        return kKpxBadData;
    kpx::CallbackByteStream adapter(stream);
    return KpxLoadByFormatOleStream(context, &adapter, formatId, progress, transparent, count);
}

KpxResult KpxSaveByFormatStreamCB(KpxCodecContext* context, KpxStreamCallbacks* stream,
                                  std::int32_t formatId, KpxProgressProc progress,
                                  const KpxTransparentEntry* transparent, std::int32_t count) {
    if (!stream)
        return kKpxBadData;
    kpx::CallbackByteStream adapter(stream);
    return KpxSaveByFormatOleStream(context, &adapter, formatId, progress, transparent, count);
}
