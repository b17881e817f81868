#pragma once
// Font handles: a font object keeps the logical font it was made from, and the text renderers
// make their glyphs from that record (Font::create). Also the logical-font descriptions the
// system reads back from fonts: of a Qt font, and of the first outline face of a name that the
// font database enumerates.

#include <optional>
#include <string_view>

#include "types/Export.h"
#include "types/Win32Types.h"

class QFont;

// Output and clip precisions, qualities, pitches and families of a logical font.
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

extern "C" {
// A font of the given description; a null face is an empty one. Free it with DeleteFont.
KFM_PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                   int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                   DWORD charset, DWORD outPrecision, DWORD clipPrecision,
                                   DWORD quality, DWORD pitchAndFamily, const char* face);
// Null for a null record.
KFM_PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// FALSE for a null handle.
KFM_PLATFORM_API BOOL DeleteFont(HFONT font);
}

namespace kfm::text {

// The logical font a handle was made from (as GetObject gives it); nullopt for a null handle.
KFM_PLATFORM_API std::optional<LOGFONTA> logFontOf(HFONT font);

// A Qt font described as a logical font: its pixel height as a character height (negative),
// weight, styles, family and pitch; the ANSI character set; non-anti-aliased quality when the
// font asks for no anti-aliasing.
KFM_PLATFORM_API LOGFONTA logFontOfQFont(const QFont& font);

// What the font database enumerates first for an outline (TrueType) face of that name (without
// regard to case) in any character set: the face as the database spells it, the first
// character set it has, stroke precisions and its pitch. Nullopt when the database has no
// outline face of that name or no QGuiApplication runs.
KFM_PLATFORM_API std::optional<LOGFONTA> firstOutlineFace(std::string_view face);

} // namespace kfm::text
