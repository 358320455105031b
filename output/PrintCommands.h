#pragma once
// The view's printing commands: print options (32803), print (57607), print
// preview (57609) and page setup (57606), with the view's print options.
// The printer and its page setup are one for the whole program.

#include "base/CommandTarget.h"
#include "output/PrintOptions.h"

#include <QString>

class CRowvexView;
class QPrinter;

class PrintCommands : public CommandTarget {
public:
    static constexpr int PrintOptionsId = 32803;
    static constexpr int PageSetupId = 57606;
    static constexpr int PrintId = 57607;
    static constexpr int PreviewId = 57609;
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
