#include "app/BatchRun.h"
#include "app/CRowvexApp.h"
#include "app/CommandLine.h"

#include "base/UiLanguage.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Answered before the application object exists: it would need a display.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (const auto request = CommandLine::request(given); request != CommandLine::Request::Start) {
        // A core application is enough to read the preference and translate.
        QCoreApplication core(argc, argv);
        UiLanguage::install(UiLanguage::forThisStart());
        const QString text = request == CommandLine::Request::Help ? CommandLine::helpText()
                                                                    : CommandLine::versionText();
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    // A batch run makes no window, so it needs no display.
    const bool batchRun = batch::isBatch(argc, argv);
    if (batchRun)
        batch::choosePlatform(argc, argv);

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vandrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tabrix"));
    QCoreApplication::setApplicationVersion(CommandLine::version());
    // Names the desktop entry, so the desktop finds the program's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.vandrel.tabrix"));

    // The program's texts and Qt's dialogs (file dialogs, button boxes) in the
    // language of the system or of the preference, before any window exists.
    UiLanguage::install(UiLanguage::forThisStart());

    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (batchRun) {
        CRowvexApp::setUpProcess();
        arguments.removeFirst(); // "--batch"
        // Once the output is complete (committed or flushed) and the
        // messages are written, the process ends without taking its objects
        // down one by one: the system frees their memory at once.
        const int code = batch::run(arguments);
        std::fflush(nullptr);
        std::_Exit(code);
    }

    CRowvexApp app;
    switch (app.startUp(arguments)) {
    case CRowvexApp::StartResult::Run: return application.exec();
    case CRowvexApp::StartResult::HandedOver: return 0;
    case CRowvexApp::StartResult::Failed: return 1;
    }
    return 1;
}
