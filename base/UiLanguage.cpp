#include "base/UiLanguage.h"

#include "base/SettingsStore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace UiLanguage {

namespace {

struct Installed {
    Language language = Language::Russian;
    std::unique_ptr<QTranslator> own;
    std::unique_ptr<QTranslator> qt;
};

Installed& state()
{
    static Installed s;
    return s;
}

void remove(std::unique_ptr<QTranslator>& translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

// Loads a translation and installs it; the translator is kept only when loaded.
bool add(std::unique_ptr<QTranslator>& slot, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    slot = std::move(translator);
    return true;
}

} // namespace

Preference storedPreference()
{
    const int v = SettingsStore::readInt(QString::fromLatin1(SettingKey), int(Preference::Automatic));
    // A value no version wrote counts as automatic.
    return v == int(Preference::Russian) || v == int(Preference::English) ? Preference(v) : Preference::Automatic;
}

void storePreference(Preference preference)
{
    SettingsStore::writeInt(QString::fromLatin1(SettingKey), int(preference));
}

Language resolve(Preference preference, const QStringList& uiLanguages)
{
    switch (preference) {
    case Preference::Russian: return Language::Russian;
    case Preference::English: return Language::English;
    case Preference::Automatic: break;
    }
    if (uiLanguages.isEmpty())
        return Language::English;
    // "ru", "ru-RU", "ru_UA": the primary subtag decides.
    QString primary = uiLanguages.first();
    primary.replace(u'_', u'-');
    primary.truncate(primary.indexOf(u'-') < 0 ? primary.size() : primary.indexOf(u'-'));
    return primary.compare(u"ru", Qt::CaseInsensitive) == 0 ? Language::Russian : Language::English;
}

Language forThisStart()
{
    return resolve(storedPreference(), QLocale::system().uiLanguages());
}

bool install(Language language)
{
    Installed& s = state();
    remove(s.own);
    remove(s.qt);
    s.language = language;
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt's dialogs in the same language; without the package they stay as Qt ships them.
    add(s.qt, language == Language::Russian ? QStringLiteral("qtbase_ru") : QStringLiteral("qtbase_en"), qtFolder);
    // The sources are Russian: only English needs the program's own translation.
    if (language == Language::Russian)
        return true;
    return add(s.own, QStringLiteral("tabrix_en"), QStringLiteral(":/translations"));
}

Language installed()
{
    return state().language;
}

} // namespace UiLanguage
