#pragma once
// The language the program speaks: its own texts (Russian sources, an English
// translation) and Qt's dialogs. The system's first UI language picks it unless
// the "Language" preference names one; the choice is made once per start.

#include <QString>
#include <QStringList>

namespace UiLanguage {

// The preference as stored under "Language".
enum class Preference : int { Automatic = 0, Russian = 1, English = 2 };
enum class Language { Russian, English };

inline const char* const SettingKey = "Language";

Preference storedPreference();
void storePreference(Preference preference);

// Russian when the preference says so, or when it is automatic and the first of
// the system's UI languages is Russian; English otherwise.
Language resolve(Preference preference, const QStringList& uiLanguages);
// The language this start runs in: the stored preference over the system's languages.
Language forThisStart();

// Installs the program's and Qt's translations for the language, replacing any
// installed before (needs the application object). False when the program's
// own English translation cannot be loaded (the texts then stay Russian).
bool install(Language language);
// The language installed last (Russian before any install).
Language installed();

} // namespace UiLanguage
