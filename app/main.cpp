#include "app/CRowvexApp.h"
#include "app/CommandLine.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

int main(int argc, char** argv)
{
    // Answered before the application object exists: it would need a display.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (const auto request = CommandLine::request(given); request != CommandLine::Request::Start) {
        const QString text = request == CommandLine::Request::Help ? CommandLine::helpText()
                                                                    : CommandLine::versionText();
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vandrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tabrix"));
    QCoreApplication::setApplicationVersion(CommandLine::version());
    // Names the desktop entry, so the desktop finds the program's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.vandrel.tabrix"));

    // The program's own texts are Russian; Qt's dialogs (file dialogs, button
    // boxes) follow when the translation is installed.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    CRowvexApp app;
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    switch (app.startUp(arguments)) {
    case CRowvexApp::StartResult::Run: return application.exec();
    case CRowvexApp::StartResult::HandedOver: return 0;
    case CRowvexApp::StartResult::Failed: return 1;
    }
    return 1;
}
