#pragma once
// The view's printing commands: print options, print, print preview and page
// setup, with the view's print options.
// The printer and its page setup are one for the whole program.

#include "base/CommandTarget.h"
#include "output/PrintOptions.h"
#include "res/Commands.h"

#include <QString>

class CRowvexView;
class QPrinter;

class PrintCommands : public CommandTarget {
public:
    static constexpr int PrintOptionsId = Commands::PrintOptions;
    static constexpr int PageSetupId = Commands::FilePageSetup;
    static constexpr int PrintId = Commands::FilePrint;
    static constexpr int PreviewId = Commands::FilePrintPreview;
    // A preview renders every page before it shows one; beyond this many it asks.
    static constexpr int PreviewPagesWithoutQuestion = 2000;

    explicit PrintCommands(CRowvexView& view) : view_(view) {}

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    void printOptionsCommand();
    // False when cancelled or the printer could not be started.
    bool print();
    bool preview();
    void pageSetup();

    PrintOptions options;

    // The program's printer.
    static QPrinter& printer();
    // The title of the document the view shows (its window's title).
    QString documentTitle() const;

private:
    CRowvexView& view_;
};
