#pragma once
// What printing needs of the main window, without depending on it: hiding
// the status and document bars while a print job runs.

class OutputHost {
public:
    virtual ~OutputHost() = default;
    // Hides the status bar (and the document bar when it is shown by the
    // settings) for a print job; the matching restore shows them again.
    virtual void hideBarsForPrinting() = 0;
    virtual void restoreBarsAfterPrinting() = 0;

    // The installed host; nullptr without a main window (tests, benchmark).
    static OutputHost* current();
    static void install(OutputHost* host);
};
