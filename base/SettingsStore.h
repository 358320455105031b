#pragma once
// The per-user settings: QSettings("Vandrel", "Tabrix"), section "Settings",
// every value a 32-bit integer read with its default.

#include "base/FrameSettings.h"

#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace SettingsStore {

inline const char* const Section = "Settings";

int readInt(const QString& key, int defaultValue, const QString& section = QString::fromLatin1(Section));
void writeInt(const QString& key, int value, const QString& section = QString::fromLatin1(Section));

// Character codes are stored sign-extended from their byte and read back by their low byte.
int storedCharCode(char c);
char charFromStored(int value);

// The stored delimiters; a value no file can hold as a separator falls back
// to its default, and colliding ones all three.
DelimiterSettings loadDelimiters();

// Whether a saved placement may be used on a primary screen of w x h pixels.
bool placementFits(int x, int y, int cx, int cy, int w, int h);

struct Placement {
    bool maximized = false;          // all four values were 0
    std::optional<QRect> geometry;   // a placement that fits the screen
};

// Reads the settings the main window holds, and its placement when "SavePos" is on.
Placement loadSettings(FrameSettings& settings, const QRect& primaryScreen);
// Writes the placement (when "SavePos" is on), the delimiters, and "Maximized"
// when a child window is active.
void saveSettings(const FrameSettings& settings, bool windowMaximized, const QRect& windowFrame,
                  std::optional<bool> activeChildMaximized);

} // namespace SettingsStore
