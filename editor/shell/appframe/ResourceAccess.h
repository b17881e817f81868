#pragma once
// The program's resource handle: the loaded language library, from which every text, menu,
// toolbar and bitmap is taken by id. Texts are stored in the Windows code page 1252 and
// converted here.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

#include "types/Win32Types.h"

namespace kfm::ui {

void SetResourceHandle(HMODULE module);
HMODULE GetResourceHandle();

// A text by id (empty when missing), as stored and as a QString.
std::string ResourceText(UINT id);
QString ResourceString(UINT id);
// The status-bar prompt and the tool tip of a command: the parts of its string before and
// after the first line break.
QString CommandPrompt(UINT id);
QString CommandToolTip(UINT id);
// Both from one read of the string, for a command that shows both.
struct CommandTexts {
    QString prompt;
    QString toolTip;
};
CommandTexts CommandDescription(UINT id);
// A binary resource; empty when missing.
QByteArray ResourceData(UINT type, UINT id);

// Code page 1252 to Unicode and back (characters outside the code page become "?").
QString FromCodePage1252(const std::string& bytes);
std::string ToCodePage1252(const QString& text);
// The first character of text that code page 1252 has no byte for, which ToCodePage1252 would
// turn into "?"; none when the code page holds every character.
std::optional<char32_t> FirstCharacterOutsideCodePage1252(const QString& text);

} // namespace kfm::ui
