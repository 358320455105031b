/*
 * Builds the command objects for one view and hands their ownership to it through addCommands.
 * Most stand alone and need only the view; record commands and field editing are tied together, so
 * those two are built first and handed over afterwards.
 */
#include "document/ViewCommands.h"

#include "edit/ClipboardCommands.h"
#include "edit/ColumnCommands.h"
#include "output/ExportCommands.h"
#include "output/ImportCommands.h"
#include "output/PrintCommands.h"
#include "search/CFilterBar.h"
#include "search/FilterCommands.h"
#include "search/FindCommands.h"
#include "search/GotoCommands.h"
#include "search/ReplaceCommands.h"
#include "search/ReportCommands.h"
#include "edit/FieldEditing.h"
#include "edit/RecordCommands.h"
#include "sort/SortCommands.h"
#include "table/CRowvexView.h"

#include <memory>

void installViewCommands(CRowvexView& view)
{
    view.addCommands(std::make_unique<SortCommands>(view));
    view.addCommands(std::make_unique<ImportCommands>(view));
    view.addCommands(std::make_unique<ExportCommands>(view));
    view.addCommands(std::make_unique<PrintCommands>(view));
    view.addCommands(std::make_unique<FindCommands>(view));
    view.addCommands(std::make_unique<ReplaceCommands>(view));
    view.addCommands(std::make_unique<FilterCommands>(view));
    view.addCommands(std::make_unique<ReportCommands>(view));
    view.addCommands(std::make_unique<GotoCommands>(view));
    // FieldEditing keeps working with the record commands through a plain pointer, and the view
    // gets one to FieldEditing. Both pointers are taken before the moves, which leave records and
    // fields null; the objects themselves stay at the same address.
    auto records = std::make_unique<RecordCommands>(view);
    auto fields = std::make_unique<FieldEditing>(view, records.get());
    view.setCellEditing(fields.get());
    view.addCommands(std::move(records));
    view.addCommands(std::move(fields));
    view.addCommands(std::make_unique<ColumnCommands>(view));
    view.addCommands(std::make_unique<ClipboardCommands>(view));
}
