#pragma once
// The main frame's own commands: next document, save all, close all, a new
// document from the selection, the window arrangements, the document bar's
// buttons, the format detection switch, the delimiters and preferences
// dialogs and Exit. The frame gives the dialogs and the exit step; a command
// another part of the shell implements may get a handler here too.

#include "base/CommandTarget.h"

#include <QHash>
#include <Qt>
#include <functional>

class CDocManager;
struct FrameSettings;
class QMdiArea;

class FrameCommands : public CommandTarget {
public:
    // What only the frame can do: its two dialogs and the exit step.
    struct Steps {
        std::function<void()> delimitersDialog;
        std::function<void()> preferencesDialog;
        std::function<void()> exit;
    };

    FrameCommands(QMdiArea* area, CDocManager* documents, FrameSettings& settings, Steps steps);

    // A handler for a command (nullptr removes it); for Delimiters and
    // Preferences it takes the place of the frame's dialog.
    void setHandler(int id, std::function<void()> handler);

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

    void nextDocument();
    void saveAll();
    // False when a save question was cancelled (then nothing was closed).
    bool closeAll();
    void newDocumentFromSelection();
    void cascade();
    void tileHorizontally();
    void tileVertically();
    void arrangeIcons();
    // Document bar button i: document i becomes the active one.
    void activateDocument(int index);

private:
    void tile(Qt::Orientation stacking);
    // The dialog a handler replaces, else the frame's own.
    void runDialog(int id, const std::function<void()>& own);

    QMdiArea* area_;
    CDocManager* documents_;
    FrameSettings& settings_;
    Steps steps_;
    QHash<int, std::function<void()>> handlers_;
};
