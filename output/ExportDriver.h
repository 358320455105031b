#pragma once
// Feeding a view's records to one of the export writers: the columns and
// records chosen (the export flags by display position and the selected-only
// flag), the width pass of the text format, the progress
// window and the file, which is written through a QSaveFile so that a failed
// export leaves an existing file as it was.

#include "output/ExportOptions.h"
#include "output/TextEncoding.h"

#include <QString>

#include <cstdint>
#include <vector>

class CRowvexView;

namespace output {

enum class ExportFormat { Csv, Html, Txt, Xls, Xml, Xlsx };

// The format of a file name, by its extension (the text after the last dot
// of the name itself, compared without case): HTML, TXT, XLS, XLSX, XML; anything
// else, no extension included, is CSV.
ExportFormat exportFormatFor(const QString& fileName);

// The export's snapshot of the view: display positions whose export flag is
// set, their column indexes and titles, and the rows in export order.
struct ExportSelection {
    std::vector<int> positions;
    std::vector<int> columns;
    std::vector<std::string> titles;
    std::vector<int> rows;
};
ExportSelection exportSelection(const CRowvexView& view, const ExportOptions& options);

// The first exported text holding the byte c: a title (row -1) or the field
// of a record (its row in the list), with its index in selection.columns;
// index -1 when none holds it. A CSV export without a quote character writes
// such a text as it is, which splits it into two columns.
struct ExportedByte {
    int row = -1;
    int index = -1;
};
ExportedByte firstExportedHolding(const CRowvexView& view, const ExportSelection& selection, char c);

// The character counts of the records whose bytes are not all characters
// (multi-byte text), kept by the text format's width pass for its writer:
// `counted` per exported record, and for each counted one its fields' counts
// in order, in `fields`.
struct TextCounts {
    std::vector<bool> counted;
    std::vector<std::uint16_t> fields;
};

// The encoding the view's field bytes are in.
TextEncoding tableEncoding(const CRowvexView& view);

// Character widths of the text format, one per entry of selection.columns:
// the longest of the title and the exported fields. Shows the record counter
// in the status bar as it goes. With counts, also keeps what it counted for the
// writer, so no field is decoded twice.
std::vector<std::uint32_t> textWidths(const CRowvexView& view, const ExportSelection& selection,
                                      const TextEncoding& encoding, TextCounts* counts = nullptr);

// Writes the file. 0 when it was written; -1 after the failure was shown
// (the file could not be created or written, or a worksheet would have more
// records or columns than it can hold, which is refused before the file is
// created).
int exportTable(const CRowvexView& view, const ExportOptions& options, const QString& path, ExportFormat format);

} // namespace output
