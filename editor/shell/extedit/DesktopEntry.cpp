/*
 * Turns a desktop entry into a command line and finds the entries the desktop names.
 * DesktopEntryExec pulls out the Exec value, ExecArguments splits it and drops field codes, and
 * JoinCommandLine quotes the parts again. CommandLineFromDesktopEntry chains the three and gives
 * an empty string when any step fails. DefaultApplicationCommand runs a tool through a ToolRunner,
 * locates the entry id the tool prints with FindDesktopEntry, and reads that entry's command line.
 * Only FindBitmapEditor and FindBrowsers write into the global settings.
 */
#include "DesktopEntry.h"

#include "AppSettings.h"
#include "shell/Process.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <tuple>

namespace kfm::extedit {

namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";
// Desktop tools are small scripts; the bound only keeps a broken one from holding the program.
constexpr int kToolWaitMs = 30000;
// Browsers looked for on PATH when the desktop names fewer than two.
constexpr std::array<const char*, 8> kKnownBrowsers = {
    "firefox",          "firefox-esr", "chromium", "google-chrome",
    "epiphany-browser", "konqueror",   "falkon",   "opera"};

// Strips spaces and tabs from both ends and a carriage return from the end, so lines of a file
// with CRLF endings still match kEntryGroup and "Exec".
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The entry's string escapes.
std::string unescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is copied as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        // Advancing i here consumes the escaped character, so "\s" becomes one space; any other
        // pair, such as "\x", keeps both characters.
        switch (const char next = value[++i]) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            out.push_back('\\');
            out.push_back(next);
            break;
        }
    }
    return out;
}

// One argument's text with its field codes taken out (every "%" and the letter after it, the
// deprecated and unknown codes too); "%%" is a "%".
std::string withoutFieldCodes(const std::string& argument, bool& onlyFieldCodes) {
    std::string out;
    bool anyCode = false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // A lone "%" as the last character is kept as text; otherwise the letter after it is
        // consumed, so "%f" vanishes and "a%%b" becomes "a%b".
        if (argument[i] == '%' && i + 1 < argument.size()) {
            const char code = argument[++i];
            if (code == '%')
                out.push_back('%');
            else
                anyCode = true;
            continue;
        }
        out.push_back(argument[i]);
    }
    // True only when a code was seen and nothing else remained, e.g. "%U" but not "%%" or "-x%f";
    // ExecArguments then drops the argument entirely.
    onlyFieldCodes = anyCode && out.empty();
    return out;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

std::optional<std::string> DesktopEntryExec(std::string_view entryText) {
    bool inGroup = false;
    // Walks the text one line at a time; for a last line without a newline, npos takes the rest of
    // the text and empties it, which ends the loop.
    while (!entryText.empty()) {
        const std::size_t end = entryText.find('\n');
        const std::string_view line =
            trimmed(entryText.substr(0, end == std::string_view::npos ? entryText.size() : end));
        entryText.remove_prefix(end == std::string_view::npos ? entryText.size() : end + 1);
        // Blank lines and comments neither change the current group nor end it.
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any group header switches the state, so an Exec key in a later group is ignored once
            // "[Desktop Entry]" has ended.
            inGroup = line == kEntryGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        // The first Exec key of the group wins; blanks around both the key and the value are
        // trimmed before unescaping.
        if (inGroup && equals != std::string_view::npos &&
            trimmed(line.substr(0, equals)) == "Exec")
            return unescapeValue(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> ExecArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && blank(exec[i]))
            ++i;
        if (i == exec.size())
            break;
        std::string argument;
        bool quotedPart = false;
        // An argument runs until an unquoted blank, and quoted pieces join the text next to them,
        // so ab"c d"e is one argument "abc de".
        while (i < exec.size() && !blank(exec[i])) {
            if (exec[i] != '"') {
                argument.push_back(exec[i++]);
                continue;
            }
            quotedPart = true;
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                const char c = exec[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Inside quotes a backslash takes the next character literally, e.g. "a\"b" gives
                // a"b.
                if (c == '\\' && i < exec.size())
                    argument.push_back(exec[i++]);
                else
                    argument.push_back(c);
            }
            // An opening quote with no closing one makes the whole Exec value unusable.
            if (!closed)
                return std::nullopt;
        }
        bool onlyFieldCodes = false;
        std::string cleaned = withoutFieldCodes(argument, onlyFieldCodes);
        // An empty argument survives only when it came from quotes, e.g. "" stays while a bare %f
        // is dropped.
        if (!onlyFieldCodes && (!cleaned.empty() || quotedPart))
            arguments.push_back(std::move(cleaned));
    }
    // The first argument is the program, so an Exec value of only field codes, or one with an
    // empty program name, yields nothing.
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        // Double quotes are the only delimiter the joined line uses, so an argument containing one
        // cannot be written and the whole line is given up.
        if (argument.find('"') != std::string::npos)
            return {};
        if (!line.empty())
            line.push_back(' ');
        // Empty arguments and those with a space, tab or newline are wrapped in double quotes,
        // e.g. {"gimp", "my pic"} gives gimp "my pic".
        const bool quote = argument.empty() || argument.find_first_of(" \t\n") != std::string::npos;
        line += quote ? '"' + argument + '"' : argument;
    }
    return line;
}

std::string CommandLineFromDesktopEntry(std::string_view entryText) {
    const std::optional<std::string> exec = DesktopEntryExec(entryText);
    if (!exec)
        return {};
    const auto arguments = ExecArguments(*exec);
    return arguments ? JoinCommandLine(*arguments) : std::string();
}

std::string RunDesktopTool(const std::string& program, const std::vector<std::string>& args) {
    return kfm::shell::firstOutputLine(program, args, kToolWaitMs);
}

std::string FindDesktopEntry(const std::string& desktopId) {
    // An id must be a bare file name: empty ids and ids containing a slash find nothing.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos)
        return {};
    QString id = QString::fromStdString(desktopId);
    // "vendor-app.desktop" may live as "vendor/app.desktop".
    for (;;) {
        const QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        if (!found.isEmpty())
            return found.toStdString();
        const qsizetype dash = id.indexOf('-');
        if (dash < 0)
            return {};
        id[dash] = '/';
    }
}

std::string DefaultApplicationCommand(const ToolRunner& run, const std::string& program,
                                      const std::vector<std::string>& args) {
    // The tool's output line is taken as the desktop id; an empty or failed run gives an empty id,
    // which FindDesktopEntry rejects.
    const std::string path = FindDesktopEntry(run(program, args));
    if (path.empty())
        return {};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 1 << 20 bytes (1 MiB) of the entry are read, which bounds the work on an oversized
    // file.
    return CommandLineFromDesktopEntry(file.read(1 << 20).toStdString());
}

std::string DetectBitmapEditor(const ToolRunner& run) {
    return DefaultApplicationCommand(run, "xdg-mime", {"query", "default", "image/bmp"});
}

void FindBitmapEditor(const ToolRunner& run) {
    std::string& editor = kfm::shell::g_AppSettings.EditorPath;
    // A stored editor path is kept; only an empty one is filled, and it may stay empty.
    if (editor.empty())
        editor = DetectBitmapEditor(run);
}

std::pair<std::string, std::string> DetectBrowsers(const ToolRunner& run) {
    std::vector<std::string> found;
    std::vector<QString> programs;
    // Adds a command line unless its program is already known; the key is the canonical path of
    // the program as found on PATH, or of its name as given when PATH has no match.
    const auto add = [&](const std::string& commandLine) {
        const std::vector<std::string> parts = kfm::shell::programAndArguments(commandLine);
        if (parts.empty())
            return;
        const QString program = QStandardPaths::findExecutable(QString::fromStdString(parts[0]));
        const QString key =
            QFileInfo(program.isEmpty() ? QString::fromStdString(parts[0]) : program)
                .canonicalFilePath();
        // An empty key, which canonicalFilePath gives for a file that does not exist, never
        // matches, so such a command line is always added.
        for (const QString& known : programs)
            if (!key.isEmpty() && known == key)
                return;
        programs.push_back(key);
        found.push_back(commandLine);
    };
    add(DefaultApplicationCommand(run, "xdg-settings", {"get", "default-web-browser"}));
    // The PATH search stops once two distinct programs are known; the desktop's default comes
    // first, and a PATH browser that is the same program is skipped by the key check.
    for (const char* name : kKnownBrowsers) {
        if (found.size() >= 2)
            break;
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            add(JoinCommandLine({path.toStdString()}));
    }
    return {found.size() > 0 ? found[0] : std::string(),
            found.size() > 1 ? found[1] : std::string()};
}

void FindBrowsers(const ToolRunner& run) {
    auto& settings = kfm::shell::g_AppSettings;
    // With detection off, the stored browser paths are kept.
    if (settings.BrowserPathAutoDetect)
        std::tie(settings.BrowserPathIE, settings.BrowserPathNN) = DetectBrowsers(run);
}

} // namespace kfm::extedit
