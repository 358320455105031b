#include "app/CRowvexApp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vandrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tabrix"));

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
