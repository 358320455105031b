#pragma once
// The feature command objects every document's view owns. A new feature's
// commands are added here, once, and the view routes their ids to them.

class CRowvexView;

void installViewCommands(CRowvexView& view);
