#pragma once
// Where a command goes and whether it may run. A command goes to the first
// link of the chain with a handler: the view commands are meant for (with
// its feature command objects), its document, its child frame, the main
// frame's own commands, the application. The rules table decides the
// enabled state from the facts of that view; a command that no link handles
// is disabled. Knows no window of its own, so it is tested over a plain MDI
// area.

#include "base/CommandTarget.h"

#include <QPointer>
#include <optional>

class CDocManager;
class CRowvexDoc;
class CRowvexView;
struct FrameSettings;
class QMdiArea;
class QMdiSubWindow;

// What the rules table looks at, taken once from the view commands go to.
struct CommandContext : CommandState {
    bool view = false; // there is a view
    int documentCount = 0;
};

class CommandRouter {
public:
    // area: where the active child window is; documents: the open
    // documents; settings: the program's (the format detection switch);
    // frame and application: the last two links (either may be nullptr).
    CommandRouter(QMdiArea* area, const CDocManager* documents, const FrameSettings& settings, CommandTarget* frame,
                  CommandTarget* application);

    // The table view of a child window, nullptr for none.
    static CRowvexView* viewIn(QMdiSubWindow* window);
    // The active child window (it stays known while the main window itself is
    // not active), its view and its document.
    QMdiSubWindow* activeSubWindow() const;
    CRowvexView* activeView() const;
    CRowvexDoc* activeDocument() const;
    // While a view's context menu is open, commands and enabling follow that
    // view instead of the active one; nullptr when the menu is gone.
    void setPopupView(CRowvexView* view) { popupView_ = view; }
    // The view commands go to: the popup's, else the active one.
    CRowvexView* commandView() const;

    CommandContext context() const;
    // The rules table: nullopt for a command it does not decide.
    static std::optional<bool> rule(int id, const CommandContext& context);
    // The first link of the chain with a handler, or nullptr.
    CommandTarget* handlerFor(int id) const;
    // A handler exists and the rules allow it.
    bool isEnabled(int id, const CommandContext& context) const;
    bool isEnabled(int id) const { return isEnabled(id, context()); }
    // Check marks: the format detection switch, the active document's
    // encoding, the filter, the active document's button.
    bool isChecked(int id) const;

    // An open in-place edit ends first, storing its text (copy and paste act
    // on the editor's own text instead); then the command runs if it is
    // enabled. False when it was not run.
    bool route(int id);

private:
    QMdiArea* area_;
    const CDocManager* documents_;
    const FrameSettings& settings_;
    CommandTarget* frame_;
    CommandTarget* application_;
    QPointer<CRowvexView> popupView_;
};
