/*
 * Loads and saves the program's options as integers in QSettings, checking what it reads so that a
 * damaged entry gives a usable value. loadSettings fills the caller's FrameSettings and returns
 * the window placement separately. saveSettings writes back only part of that: SubEdit, DocButBar,
 * SaveWidth and WidthByData are read here but not written by it, and SavePos only decides whether
 * the placement is touched.
 */
#include "base/SettingsStore.h"

#include <QSettings>

namespace SettingsStore {


int readInt(const QString& key, int defaultValue, const QString& section)
{
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    s.beginGroup(section);
    bool ok = false;
    const int v = s.value(key, defaultValue).toInt(&ok);
    // A stored text that is no number, such as abc, fails the conversion and gives the default, as
    // a missing key does.
    return ok ? v : defaultValue;
}

void writeInt(const QString& key, int value, const QString& section)
{
    QSettings s(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
    s.beginGroup(section);
    s.setValue(key, value);
}

int storedCharCode(char c)
{
    // Byte 0xE9 is stored as -23, and charFromStored gets it back as -23 & 0xFF = 0xE9, whether or
    // not plain char is signed.
    return static_cast<int>(static_cast<signed char>(c));
}

char charFromStored(int value)
{
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

bool placementFits(int x, int y, int cx, int cy, int w, int h)
{
    // On a screen 1920 wide x may be at most 1909. Position and size are checked separately, so x
    // 1000 with cx 1500 passes although the window runs past the right edge.
    return x >= 0 && x < w - 10 && y >= 0 && y < h - 10 && cx > 0 && cx <= w && cy > 0 && cy <= h;
}

DelimiterSettings loadDelimiters()
{
    const DelimiterSettings defaults;
    // A stored byte no file can hold as a separator (edited by hand, or from
    // an older version) gives way to its default.
    auto read = [](const char* key, char fallback, bool none) {
        const char c = charFromStored(readInt(QString::fromLatin1(key), storedCharCode(fallback)));
        // Zero is let through only for the quote, where it means no quoting.
        return (none && c == 0) || DelimiterSettings::isSeparatorByte(c) ? c : fallback;
    };
    // Each value is judged alone at first: a stored Delim of 58 (a colon) beside a missing HDelim
    // passes both reads, and only isValid sees that they are equal.
    DelimiterSettings s;
    s.data = read("Delim", defaults.data, false);
    s.header = read("HDelim", defaults.header, false);
    s.quote = read("Quote", defaults.quote, true);
    // Separators that collide cannot split a line unambiguously: all three
    // go back to the defaults, which never collide.
    return s.isValid() ? s : defaults;
}

Placement loadSettings(FrameSettings& settings, const QRect& primaryScreen)
{
    Placement placement;
    if (readInt(QStringLiteral("SavePos"), 0) != 0) {
        const int x = readInt(QStringLiteral("X"), -1);
        const int y = readInt(QStringLiteral("Y"), -1);
        const int cx = readInt(QStringLiteral("CX"), -1);
        const int cy = readInt(QStringLiteral("CY"), -1);
        // saveSettings writes four zeros for a maximized window. Missing keys read as -1 and match
        // neither branch, so the placement stays empty.
        if (x == 0 && y == 0 && cx == 0 && cy == 0)
            placement.maximized = true;
        else if (placementFits(x, y, cx, cy, primaryScreen.width(), primaryScreen.height()))
            placement.geometry = QRect(x, y, cx, cy);
    }
    // A double-click action other than the three counts as the record edit dialog.
    const int subEdit = readInt(QStringLiteral("SubEdit"), 0);
    // The range is checked before the cast, since 257 would otherwise wrap to 1 and pass as a
    // valid action.
    settings.subEdit = static_cast<std::uint8_t>(subEdit >= 0 && subEdit <= 2 ? subEdit : 0);
    settings.docButBar = readInt(QStringLiteral("DocButBar"), 1);
    settings.saveWidth = readInt(QStringLiteral("SaveWidth"), 0);
    settings.delimiters = loadDelimiters();
    settings.detectFormat = readInt(QStringLiteral("DetectFormat"), 1);
    settings.codePage = readInt(QStringLiteral("CodePage"), 1251);
    settings.widthByData = readInt(QStringLiteral("WidthByData"), 1);
    return placement;
}

void saveSettings(const FrameSettings& settings, bool windowMaximized, const QRect& windowFrame,
                  std::optional<bool> activeChildMaximized)
{
    if (readInt(QStringLiteral("SavePos"), 0) != 0) {
        if (windowMaximized) {
            for (const char* k : {"X", "Y", "CX", "CY"})
                writeInt(QString::fromLatin1(k), 0);
        } else {
            writeInt(QStringLiteral("X"), windowFrame.left());
            writeInt(QStringLiteral("Y"), windowFrame.top());
            writeInt(QStringLiteral("CX"), windowFrame.width());
            writeInt(QStringLiteral("CY"), windowFrame.height());
        }
    }
    writeInt(QStringLiteral("Delim"), storedCharCode(settings.delimiters.data));
    writeInt(QStringLiteral("HDelim"), storedCharCode(settings.delimiters.header));
    writeInt(QStringLiteral("Quote"), storedCharCode(settings.delimiters.quote));
    writeInt(QStringLiteral("DetectFormat"), settings.detectFormat);
    writeInt(QStringLiteral("CodePage"), settings.codePage);
    // Without a value the stored Maximized entry is left as it was.
    if (activeChildMaximized)
        writeInt(QStringLiteral("Maximized"), *activeChildMaximized ? 1 : 0);
}

} // namespace SettingsStore
