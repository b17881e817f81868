// The bytes of the language libraries' code page and the way back: the built-in table of code
// page 1252 gives what the converter gives for every byte.

#include "text/TextFont.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

constexpr int kAnsiCharset = 0;

TEST(CodePageTest, Windows1252MatchesTheConverterForEveryByte) {
    QStringDecoder decoder(QByteArray("windows-1252"));
    ASSERT_TRUE(decoder.isValid());
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char byte = static_cast<char>(code);
        const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
        decoder.resetState();
        ASSERT_EQ(decoded.size(), 1);
        const char32_t character = decoded.at(0).unicode();
        EXPECT_EQ(kfm::text::unicodeOfByte(static_cast<std::uint8_t>(code), kAnsiCharset),
                  character);
        EXPECT_EQ(kfm::text::byteOfUnicode(character, kAnsiCharset), code);
    }
}

} // namespace
