#pragma once
// The program's own options, decided before the application object exists:
// "--help" and "--version" answer on standard output and end the program
// without a window (and without a display). Every other argument, even one
// starting with "-", is a file name, apart from the options Qt takes itself.

#include <QString>
#include <QStringList>

namespace CommandLine {

enum class Request {
    Start,   // start the program (the first argument Qt leaves names the file)
    Help,    // print helpText() and end
    Version, // print versionText() and end
};

// The request of the arguments as the program got them (without argv[0]),
// Qt's own options still among them: they and their values are passed over,
// so "-title --help" stays a window title for Qt.
Request request(const QStringList& arguments);

// The version number, the same the About box shows.
QString version();
// "Tabrix 4.10" and a line break.
QString versionText();
// The usage text, ending in a line break.
QString helpText();

} // namespace CommandLine
