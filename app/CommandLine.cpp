/*
 * Scans the raw arguments for the program's own options and supplies the texts that answer them.
 * The first "--help" or "--version" that is not the value of a Qt option decides.
 */
#include "app/CommandLine.h"

#include "res/Strings.h"

#include <QStringView>

namespace CommandLine {
namespace {

// Qt's options that take the next argument as their value (QGuiApplication,
// QApplication and the X11 platform). Qt also accepts them with two dashes.
constexpr const char* QtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet",
    "display", "name", "visual",
};

// Compares the whole name, so "-style=x" does not match and the argument after it is still
// examined.
bool takesValue(const QString& argument)
{
    QStringView name(argument);
    if (!name.startsWith(u'-'))
        return false;
    name = name.sliced(name.startsWith(u"--") ? 2 : 1);
    for (const char* option : QtValueOptions)
        if (name == QLatin1StringView(option))
            return true;
    return false;
}

} // namespace

Request request(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--help")
            return Request::Help;
        if (argument == u"--version")
            return Request::Version;
        // Skips the value: for "-title --help", i moves past "--help" and the result is Start. If
        // the option comes last, the loop simply ends.
        if (takesValue(argument))
            ++i;
    }
    return Request::Start;
}

QString version()
{
    return QStringLiteral(TABRIX_VERSION);
}

QString versionText()
{
    return Strings::text(Strings::AppTitle) + u' ' + version() + u'\n';
}

QString helpText()
{
    return Strings::text(Strings::CommandLineHelp);
}

} // namespace CommandLine
