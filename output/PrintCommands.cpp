/*
 * Runs the view's print commands on one shared printer. Printing and preview both build a
 * TablePrinter over the view and its options, and a begin()/end() pair counts the pages before the
 * dialog opens. The pages are produced later by run(), with the printer as the dialog left it.
 */
#include "output/PrintCommands.h"

#include "base/Ui.h"
#include "output/CPrintOptionsDlg.h"
#include "output/TablePrinter.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool PrintCommands::hasCommand(int id) const
{
    return id == PrintOptionsId || id == PageSetupId || id == PrintId || id == PreviewId;
}

void PrintCommands::runCommand(int id)
{
    switch (id) {
    case PrintOptionsId: printOptionsCommand(); break;
    case PageSetupId: pageSetup(); break;
    case PrintId: print(); break;
    case PreviewId: preview(); break;
    default: break;
    }
}

QPrinter& PrintCommands::printer()
{
    // Goes with the application object: a printer must not outlive it.
    static QPrinter* shared = nullptr;
    if (!shared) {
        shared = new QPrinter(QPrinter::HighResolution);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] {
                delete shared;
                // Cleared so that a later call makes a new printer instead of returning a dangling
                // reference.
                shared = nullptr;
            });
    }
    return *shared;
}

// Climbs from the view to the nearest widget with a title. "[*]" is Qt's placeholder for the
// modified mark, so "a.csv[*]" gives "a.csv".
QString PrintCommands::documentTitle() const
{
    for (const QWidget* w = &view_; w; w = w->parentWidget()) {
        QString t = w->windowTitle();
        if (!t.isEmpty())
            return t.remove(QStringLiteral("[*]"));
    }
    return QString();
}

// A single selected row doesn't count as a selection to print: 1 gives false, 2 gives true.
void PrintCommands::printOptionsCommand()
{
    // Set before the dialog and kept even when it is cancelled.
    options.printSelectedOnly = view_.selectedCount() > 1;
    CPrintOptionsDlg dialog(view_, options, &view_);
    Ui::instance().execDialog(dialog);
}

bool PrintCommands::print()
{
    QPrinter& p = printer();
    TablePrinter job(view_, options, documentTitle());
    const int pages = job.begin(p);
    job.end();
    QPrintDialog dialog(&p, &view_);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // The lower bound of 1 keeps the range valid when begin() reports no pages.
    dialog.setMinMax(1, std::max(1, pages));
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return false;
    return job.run(p);
}

bool PrintCommands::preview()
{
    QPrinter& p = printer();
    TablePrinter job(view_, options, documentTitle());
    const int pages = job.begin(p);
    job.end();
    // 2000 pages open at once, 2001 ask first.
    if (pages > PreviewPagesWithoutQuestion) {
        const Ui::Answer a = Ui::instance().messageBox(
            Strings::format(Strings::text(Strings::PreviewManyPages), {QString::number(pages)}),
            Strings::text(Strings::AppTitle), Ui::YesNo, Ui::Question, Ui::AnswerNo);
        if (a != Ui::AnswerYes)
            return false;
    }
    // The preview is one job from the user's side: the bars stay hidden until it closes.
    TablePrinter::BarsHidden bars;
    QPrintPreviewDialog dialog(&p, &view_);
    // The signal comes again whenever the preview needs new pages, so one job may run several
    // times. Capturing job by reference works because execDialog() returns before job goes out of
    // scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&job](QPrinter* target) { job.run(*target); });
    Ui::instance().execDialog(dialog);
    // Tells that the preview was shown; the results of run() are not passed on.
    return true;
}

void PrintCommands::pageSetup()
{
    QPageSetupDialog dialog(&printer(), &view_);
    Ui::instance().execDialog(dialog);
}
