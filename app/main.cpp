#include "app/CRowvexApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vandrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tabrix"));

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
