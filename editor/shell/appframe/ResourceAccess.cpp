/*
 * Loads strings and binary data from the resource module set by SetResourceHandle. Strings are
 * read as code-page-1252 bytes and converted to QString. Bytes 0x80 to 0x9F go through the table,
 * and all other bytes map to the same code point. ToCodePage1252 does the reverse and writes '?'
 * for any character the code page cannot hold.
 */
#include "ResourceAccess.h"

#include "resources/ResourceLibrary.h"

#include <array>

namespace kfm::ui {

namespace {

// Null until SetResourceHandle is called; every load passes this value along.
HMODULE resourceHandle = nullptr;

// The characters of bytes 0x80 to 0x9F in code page 1252 (0 where the code page has none).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a character in code page 1252; none when the code page has no byte for it.
std::optional<char> byteOf1252(char16_t u) {
    // Characters below 0x80 and from 0xA0 to 0xFF have the same value as their byte. For example,
    // U+00E9 gives byte 0xE9.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == u && u != 0)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

} // namespace

void SetResourceHandle(HMODULE module) {
    resourceHandle = module;
}

HMODULE GetResourceHandle() {
    return resourceHandle;
}

std::string ResourceText(UINT id) {
    return kfm::resources::loadString(resourceHandle, id);
}

QString ResourceString(UINT id) {
    return FromCodePage1252(ResourceText(id));
}

CommandTexts CommandDescription(UINT id) {
    const QString text = ResourceString(id);
    const bool hasToolTip = text.contains(QLatin1Char('\n'));
    // The text before the first newline is the prompt, and the text after it is the tooltip;
    // anything after a second newline is dropped. For example, "Open a file\nOpen" gives the
    // prompt "Open a file" and the tooltip "Open".
    return {text.section(QLatin1Char('\n'), 0, 0),
            hasToolTip ? text.section(QLatin1Char('\n'), 1, 1) : QString()};
}

QString CommandPrompt(UINT id) {
    return CommandDescription(id).prompt;
}

QString CommandToolTip(UINT id) {
    return CommandDescription(id).toolTip;
}

QByteArray ResourceData(UINT type, UINT id) {
    const unsigned char* data = nullptr;
    UINT size = 0;
    // A failed lookup or a null pointer gives an empty array.
    if (!kfm::resources::findBinary(resourceHandle, type, id, &data, &size) || !data)
        return {};
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString FromCodePage1252(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A byte in 0x80 to 0x9F whose table slot is 0 falls through and becomes the control code
        // point with that value.
        const char16_t high = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : 0;
        text.append(QChar(high ? high : static_cast<char16_t>(b)));
    }
    return text;
}

std::string ToCodePage1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        bytes += byteOf1252(c.unicode()).value_or('?');
    return bytes;
}

std::optional<char32_t> FirstCharacterOutsideCodePage1252(const QString& text) {
    // toUcs4 joins surrogate pairs, so a character above 0xFFFF is reported as a whole, and it is
    // never in the code page.
    for (const char32_t c : text.toUcs4())
        if (c > 0xFFFF || !byteOf1252(static_cast<char16_t>(c)))
            return c;
    return std::nullopt;
}

} // namespace kfm::ui
