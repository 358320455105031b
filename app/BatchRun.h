#pragma once
// "tabrix --batch IN [steps] -o OUT": the program's own commands run on one
// table without a window. The table is read as opening it would, each step
// runs the command it names (sort, filter, replace, report, column choice)
// in the order given, and OUT is written as saving (CSV) or exporting (the
// other formats) would write it.
//
// The program's messages go to standard error; its questions are answered
// No, or Yes with --yes. A failure, or a No that stops the job, ends the run
// with exit code 1 after the program's own message; usage errors give 2.

#include <QStringList>

namespace batch {

enum ExitCode : int { Done = 0, Failed = 1, UsageError = 2 };

// True when the program was started for a batch run (its first argument).
bool isBatch(int argc, char** argv);

// Before the application object exists: the offscreen platform unless the
// arguments or QT_QPA_PLATFORM name one, so no display is needed.
void choosePlatform(int argc, char** argv);

// Runs the job of the arguments after "--batch" (an application object
// exists). Its tables are left for the end of the process, which should
// follow at once.
int run(const QStringList& arguments);

} // namespace batch
