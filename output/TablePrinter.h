#pragma once
// Printing one view's table on a QPrinter (paper, PDF or the preview): a grid
// of many records per page under a heading and a row of column titles, or
// one record per page with a line "title : value" per column.
//
// begin() computes the layout for the printer, printPage() draws one page,
// end() drops the job's resources; run() does a whole job with the printer's
// page range. Layout values are in printer device units; screen widths are
// scaled by the ratio of the printer's resolution to the screen's, kept as a
// floating-point value (an integer ratio prints narrow or, on a printer
// coarser than the screen, nothing at all).
//
// The grid's columns fill the width between the margins: narrower columns
// are widened in proportion to their screen widths; wider ones are laid out
// at those widths up to the right margin, where the last one shown is cut.
// Every cell keeps a gap of one digit's width to its neighbours, and a text
// that does not fit its cell ends in "…", so no two cells run together.

#include "output/PrintOptions.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <optional>
#include <vector>

class CRowvexView;
class OutputHost;
class QPainter;
class QPrinter;

class TablePrinter {
public:
    TablePrinter(const CRowvexView& view, const PrintOptions& options, QString documentTitle);

    // Computes the layout for the printer and returns the number of pages.
    int begin(QPrinter& printer);
    // Draws page n (1-based) with the painter open on the printer.
    void printPage(QPainter& painter, int n);
    void end();

    // A whole job: begin, every page of the printer's page range (all pages
    // when it has none) on one painter, end; the main window's bars are
    // hidden meanwhile and shown again however the job ends. False when the
    // printer could not be started.
    bool run(QPrinter& printer);

    int pageCount() const { return pageCount_; }
    int printCount() const { return int(rows_.size()); }
    int linesPerPage() const { return linesPerPage_; }
    double lineHeight() const { return lineHeight_; }

    // A grid column on paper, from the left margin: its cell's left edge
    // and width. Only the columns that start before the right margin.
    struct GridColumn {
        double left = 0;
        double width = 0;
    };
    const std::vector<GridColumn>& gridColumns() const { return gridColumns_; }

    // The heading's document title: the title with the text of its extension
    // (dot included) taken out.
    static QString titleWithoutExtension(const QString& title);

    // Hides the main window's status and document bars while it lives (a
    // job, or a whole preview); nested guards restore them once, at the end.
    class BarsHidden {
    public:
        BarsHidden();
        ~BarsHidden();
        BarsHidden(const BarsHidden&) = delete;
        BarsHidden& operator=(const BarsHidden&) = delete;

    private:
        OutputHost* host_;
    };

private:
    void printGridPage(QPainter& painter, int n);
    void printRecordPage(QPainter& painter, int n);
    // Width of the column at display position p on paper.
    double columnWidth(int p) const;
    // Lays out gridColumns_ between the margins.
    void layOutGrid();
    // Draws text in the cell [left, left + width) of the line at top, inside
    // the gap, ending in "…" when it does not fit.
    void drawCellText(QPainter& painter, double left, double top, double width, const QString& text, int flags) const;

    const CRowvexView& view_;
    PrintOptions options_;
    QString title_;
    QFont font_;
    std::vector<int> rows_;       // the rows printed, in order, collected once
    std::vector<int> positions_;  // display positions with the print flag
    std::vector<QString> titles_; // their titles, with sort marks for the grid
    double scaleX_ = 1;
    double scaleY_ = 1;
    double lineHeight_ = 0;
    double digitWidth_ = 0;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    int pageCount_ = 0;
    int linesPerPage_ = 1;
    int numberWidth_ = 0;
    double totalWidth_ = 0;
    double labelWidth_ = 0;
    double valueWidth_ = 0;
    double gap_ = 0;
    std::vector<GridColumn> gridColumns_;
    std::optional<QFontMetricsF> metrics_; // of the printer font on the printer
};
