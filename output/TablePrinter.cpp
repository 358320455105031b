/*
 * Lays out and paints a view's table on a printer, either as a grid with many records to a page or
 * with one record per page as title and value lines. begin measures everything in printer pixels,
 * picks the rows and columns and counts the pages; printPage then draws any one page from those
 * measures, and end releases the row list. run does the whole job in that order, keeping the main
 * window's bars hidden meanwhile. The painting code relies on begin having run with the same
 * printer, since the scales, font metrics and column positions are set there.
 */
#include "output/TablePrinter.h"

#include "output/OutputHost.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/TextCodec.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

const QColor BandGrey(222, 222, 222);
constexpr int CellFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// The column is the record's own field index, not a display position; callers translate with
// columnAtPosition first.
QString fieldText(const CRowvexView& view, const Record& record, int column)
{
    return view.displayText(record.field(std::size_t(column)));
}

} // namespace

namespace {
// Shared by every BarsHidden, so nested ones hide the bars once and only the outermost brings them
// back.
int barsHiddenDepth = 0;
}

TablePrinter::BarsHidden::BarsHidden() : host_(OutputHost::current())
{
    // Without a host the depth is left alone, and the destructor tests the same stored host_, so
    // the count stays balanced.
    if (host_ && barsHiddenDepth++ == 0)
        host_->hideBarsForPrinting();
}

TablePrinter::BarsHidden::~BarsHidden()
{
    if (host_ && --barsHiddenDepth == 0)
        host_->restoreBarsAfterPrinting();
}

TablePrinter::TablePrinter(const CRowvexView& view, const PrintOptions& options, QString documentTitle)
    : view_(view), options_(options), title_(std::move(documentTitle))
{
}

QString TablePrinter::titleWithoutExtension(const QString& title)
{
    const QString suffix = QFileInfo(title).suffix();
    if (suffix.isEmpty())
        return title;
    QString t = title;
    return t.remove(QLatin1Char('.') + suffix);
}

// Width in printer pixels of the column shown at position p. It is 0 or stale before begin has set
// scaleX_.
double TablePrinter::columnWidth(int p) const
{
    return scaleX_ * view_.columnWidthAt(view_.columnAtPosition(p));
}

int TablePrinter::begin(QPrinter& printer)
{
    const double dpiX = printer.resolution();
    const double dpiY = printer.resolution();
    // Factors from screen to printer pixels: a 600 dpi printer and a 96 dpi screen give 6.25, so a
    // column 100 pixels wide on screen takes 625 on paper. The max keeps a reported resolution of
    // 0 from dividing by zero.
    scaleX_ = dpiX / std::max(1, view_.screenDpiX());
    scaleY_ = dpiY / std::max(1, view_.screenDpiY());
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    pageWidth_ = page.width();
    pageHeight_ = page.height();

    font_ = QFont(QStringLiteral("Arial"));
    // The list font size is kept in tenths of a point: 90 means 9 points.
    font_.setPointSizeF(view_.listFontSize() / 10.0);
    metrics_.emplace(font_, &printer);
    const QFontMetricsF& metrics = *metrics_;
    lineHeight_ = metrics.height() + metrics.leading();
    // Ruled lines get two screen pixels more per line, the room in which printGridPage draws its
    // separators.
    if (options_.printGrid == PrintOptions::Lines)
        lineHeight_ += 2 * scaleY_;
    // The page count divides by this height, so it must never be 0.
    lineHeight_ = std::max(lineHeight_, 1.0);
    digitWidth_ = metrics.horizontalAdvance(QLatin1Char('0'));

    if (options_.printSelectedOnly) {
        // rows_ holds the table rows in printing order; pages index into it, so a selection is
        // numbered through without gaps.
        rows_ = view_.selectedRows();
    } else {
        rows_.resize(std::size_t(view_.rowCount()));
        for (std::size_t r = 0; r < rows_.size(); ++r)
            rows_[r] = int(r);
    }

    positions_.clear();
    titles_.clear();
    // The print flags cover ColumnFlags::Size columns; positions beyond that are not printed.
    const int columns = std::min(view_.columnCount(), ColumnFlags::Size);
    for (int p = 0; p < columns; ++p) {
        if (!options_.printColumns.at(p))
            continue;
        // positions_ and titles_ grow together, and the drawing code uses one index for both.
        positions_.push_back(p);
        QString t = view_.displayText(view_.columnTitle(p));
        if (!options_.printOnePerPage) {
            static const QChar marks[3] = {QChar(0x00B9), QChar(0x00B2), QChar(0x00B3)};
            // In the grid a sorted column's title carries a small raised 1, 2 or 3 for its rank
            // among the sort keys. At most one mark is added to a title.
            for (int k = 0; k < 3; ++k)
                if (view_.sortKeyPosition(k) == p) {
                    t += QLatin1Char(' ');
                    t += marks[k];
                    break;
                }
        }
        titles_.push_back(t);
    }

    const int count = int(rows_.size());
    if (options_.printOnePerPage) {
        // No rows give no pages here, while the grid below still prints one page with its
        // headings.
        pageCount_ = count;
        linesPerPage_ = 1;
        // Widths measured on the screen in the list font, then scaled.
        QFont listFont(QStringLiteral("Arial"));
        listFont.setPointSizeF(view_.listFontSize() / 10.0);
        const QFontMetricsF screen(listFont);
        double label = 0;
        double value = 0;
        for (std::size_t i = 0; i < positions_.size(); ++i) {
            // The four extra letters leave space between the longest title and the values.
            label = std::max(label, screen.horizontalAdvance(titles_[i] + QStringLiteral("MMMM")));
            value = std::max(value, double(view_.columnWidthAt(view_.columnAtPosition(positions_[i]))));
        }
        labelWidth_ = scaleX_ * label;
        valueWidth_ = scaleX_ * value + metrics.horizontalAdvance(QStringLiteral(" : "));
        totalWidth_ = labelWidth_ + valueWidth_;
        numberWidth_ = 0;
    } else {
        // At least one record line per page, whatever the margins.
        const double room = pageHeight_
            - (options_.printTopMargin + options_.printBottomMargin + 4) * lineHeight_;
        // The 4 stands for the lines taken by the heading, the column titles and their rules. On a
        // page 60 lines high with margins of 2 and 2, 52 records fit, and 105 rows need (105 + 51)
        // / 52 = 3 pages.
        linesPerPage_ = std::max(1, int(std::floor(room / lineHeight_)));
        pageCount_ = std::max(1, (count + linesPerPage_ - 1) / linesPerPage_);
        // Counted in digit widths: 105 rows have 3 digits, and with 3 more for spacing the number
        // column is 6 digits wide.
        numberWidth_ = options_.printLineNumbers ? int(QString::number(count).size()) + 3 : 0;
        // Must come last, as it needs the page width, digit width, number width and positions set
        // above.
        layOutGrid(); // and totalWidth_
    }
    return pageCount_;
}

// Gives each printed column its left edge and width between the margins. Columns that would start
// at or past the right margin are left out, so gridColumns_ can be shorter than positions_, but
// its entries match the first ones there.
void TablePrinter::layOutGrid()
{
    gap_ = digitWidth_;
    gridColumns_.clear();
    const double x0 = options_.printLeftMargin * digitWidth_ + numberWidth_ * digitWidth_;
    const double xr = pageWidth_ - options_.printRightMargin * digitWidth_;
    const double room = xr - x0;
    double screenTotal = 0;
    for (int p : positions_)
        screenTotal += columnWidth(p);
    // Narrower than the page: every column grows by the same factor.
    const double factor = screenTotal > 0 && screenTotal < room ? room / screenTotal : 1.0;
    // With 1000 pixels of room, columns of 200 and 300 grow by 2 to 400 and 600. Three columns of
    // 600 keep their size: the second is cut to 400 and the third is dropped.
    double x = x0;
    for (std::size_t i = 0; i < positions_.size() && x < xr; ++i) {
        const double w = columnWidth(positions_[i]) * factor;
        // Widened, the last column ends exactly at the right margin; else the
        // one that reaches past it is cut there.
        const bool lastOfAll = i + 1 == positions_.size();
        gridColumns_.push_back({x, lastOfAll && factor > 1.0 ? xr - x : std::min(w, xr - x)});
        x += w;
    }
    // Measured from the left margin, so it includes the line numbers; the separators in the grid
    // are drawn to this length.
    totalWidth_ = x0 - options_.printLeftMargin * digitWidth_;
    if (!gridColumns_.empty())
        totalWidth_ += gridColumns_.back().left + gridColumns_.back().width - x0;
}

void TablePrinter::drawCellText(QPainter& painter, double left, double top, double width, const QString& text,
                                int flags) const
{
    // Half the gap on either side: the texts of two cells are a whole gap apart.
    const double room = width - gap_;
    // A cell no wider than the gap stays without text; its band is still filled by the caller.
    if (room <= 0)
        return;
    const QRectF r(left + gap_ / 2, top, room, lineHeight_);
    // Text too wide for the cell ends in an ellipsis, measured with the printer's metrics that the
    // layout was made with.
    if (metrics_ && metrics_->horizontalAdvance(text) > room)
        painter.drawText(r, flags, metrics_->elidedText(text, Qt::ElideRight, room));
    else
        painter.drawText(r, flags, text);
}

void TablePrinter::end()
{
    rows_.clear();
    rows_.shrink_to_fit();
}

bool TablePrinter::run(QPrinter& printer)
{
    BarsHidden bars;
    const int pages = begin(printer);
    int first = 1;
    int last = pages;
    // Pages count from 1. A missing end page means up to the last one, and a range that starts
    // past the end prints no page content because the loop does not run.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    QPainter painter;
    // When the printer cannot be started the rows are released here as well, and the bars come
    // back as bars goes out of scope.
    if (!painter.begin(&printer)) {
        end();
        return false;
    }
    for (int n = first; n <= last; ++n) {
        // The painter starts on a fresh page, so a page break goes only between pages; one before
        // the first would print a blank sheet.
        if (n > first)
            printer.newPage();
        printPage(painter, n);
    }
    painter.end();
    end();
    return true;
}

void TablePrinter::printPage(QPainter& painter, int n)
{
    painter.save();
    painter.setFont(font_);
    // Lines are one screen pixel wide at the printer's scale, but not under one printer pixel.
    painter.setPen(QPen(Qt::black, std::max(1.0, scaleX_)));
    if (options_.printOnePerPage)
        printRecordPage(painter, n);
    else
        printGridPage(painter, n);
    // Undoes the pen and font changes, so that every page starts from the same painter state.
    painter.restore();
}

void TablePrinter::printGridPage(QPainter& painter, int n)
{
    const double lh = lineHeight_;
    const double x0 = options_.printLeftMargin * digitWidth_;
    const double xr = pageWidth_ - options_.printRightMargin * digitWidth_;
    double y = options_.printTopMargin * lh;
    const int count = int(rows_.size());
    // With 52 lines per page, page 2 of 105 rows covers indexes 52 to 103 and the heading says
    // 53-104. For an empty table both ends are -1, which makes the heading say 0-0 and skips the
    // record loop.
    const int first = count == 0 ? -1 : (n - 1) * linesPerPage_;
    const int last = count == 0 ? -1 : std::min(count - 1, first + linesPerPage_ - 1);

    const QString heading = Strings::format(
        QStringLiteral("%s - %s %d / %d - %s %d-%d / %d"),
        {titleWithoutExtension(title_), Strings::text(Strings::Page), QString::number(n), QString::number(pageCount_),
         Strings::text(Strings::Record), QString::number(first + 1), QString::number(last + 1),
         QString::number(count)});
    const QPen solid = painter.pen();
    QPen dotted = solid;
    dotted.setStyle(Qt::DotLine);
    painter.drawText(QRectF(x0, y, std::max(0.0, pageWidth_ - x0), lh), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     heading);

    y += 3 * lh / 2;
    painter.drawLine(QPointF(x0, y), QPointF(xr, y));
    y += lh / 2;
    for (std::size_t i = 0; i < gridColumns_.size(); ++i)
        drawCellText(painter, gridColumns_[i].left, y, gridColumns_[i].width, titles_[i],
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
    y += 3 * lh / 2;
    painter.drawLine(QPointF(x0, y), QPointF(xr, y));

    // Pen changes are state changes in the printer's output: made only where
    // the dotted separators need them.
    for (int k = first; k >= 0 && k <= last; ++k) {
        const Record& record = view_.recordAt(rows_[std::size_t(k)]);
        // Worked out from the record's index, not added up from y: the first record stands 4 lines
        // below the top margin, half a line under the second rule.
        const double yk = (options_.printTopMargin + k - first + 4) * lh;
        // Counted from the page's first record, so each page begins with a grey line whatever its
        // record numbers are.
        const bool band = options_.printGrid == PrintOptions::Bands && (k - first) % 2 == 0;
        auto cell = [&](double left, double width, const QString& text) {
            // The number column is not cut by layOutGrid, so the right margin is enforced again
            // here. The band is filled before the text, which it would otherwise cover.
            width = std::min(left + width, xr) - left;
            if (band)
                painter.fillRect(QRectF(left, yk, width, lh), BandGrey);
            drawCellText(painter, left, yk, width, text, CellFlags);
        };
        // This counts the printed records, not the table's rows: with only a selection printed it
        // still runs 1, 2, 3.
        if (numberWidth_ > 0 && x0 < xr)
            cell(x0, numberWidth_ * digitWidth_, QString::number(k + 1));
        for (std::size_t i = 0; i < gridColumns_.size(); ++i)
            cell(gridColumns_[i].left, gridColumns_[i].width,
                 fieldText(view_, record, view_.columnAtPosition(positions_[i])));
        // The line belongs above each record but the page's first, which already has the rule
        // under the titles. It lies in the two extra pixels that begin added to the line height.
        if (options_.printGrid == PrintOptions::Lines && k > first) {
            painter.setPen(dotted);
            const double yl = yk - 2 * scaleY_;
            painter.drawLine(QPointF(x0, yl), QPointF(std::min(x0 + totalWidth_, xr), yl));
            painter.setPen(solid);
        }
    }
}

void TablePrinter::printRecordPage(QPainter& painter, int n)
{
    // Page n shows the nth printed row, so a number outside the list draws nothing.
    if (n < 1 || n > int(rows_.size()))
        return;
    const double lh = lineHeight_;
    const double x0 = options_.printLeftMargin * digitWidth_;
    const double xr = pageWidth_ - options_.printRightMargin * digitWidth_;
    double y = options_.printTopMargin * lh;
    const int row = rows_[std::size_t(n - 1)];
    const Record& record = view_.recordAt(row);

    // Unlike the grid's heading, the record number here is the row's place in the table: the first
    // page of a selection may well say record 7.
    const QString heading = Strings::format(
        QStringLiteral("%s - %s n. %d - %s %d / %d"),
        {titleWithoutExtension(title_), Strings::text(Strings::Record), QString::number(row + 1),
         Strings::text(Strings::Page), QString::number(n), QString::number(pageCount_)});
    painter.drawText(QRectF(x0, y, std::max(0.0, xr - x0), lh), CellFlags, heading);
    const QPen solid = painter.pen();
    QPen dotted = solid;
    dotted.setStyle(Qt::DotLine);
    y += 3 * lh / 2;
    painter.drawLine(QPointF(x0, y), QPointF(xr, y));
    painter.setPen(dotted);
    y += lh / 2;

    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const QRectF label(x0, y, labelWidth_, lh);
        const QRectF value(x0 + labelWidth_, y, valueWidth_, lh);
        if (options_.printGrid == PrintOptions::Bands) {
            // The fills alternate from white on the first field, and label and value share one
            // colour so that they read as one line.
            const QColor fill = i % 2 == 0 ? QColor(Qt::white) : BandGrey;
            painter.fillRect(label, fill);
            painter.fillRect(value, fill);
        }
        // The pen may still be dotted from the rule or separator before.
        painter.setPen(solid);
        // Nothing is shortened on this page: a text longer than its box runs on beyond it.
        painter.drawText(label, CellFlags | Qt::TextDontClip, titles_[i]);
        painter.drawText(value, CellFlags | Qt::TextDontClip,
                         QStringLiteral(" : ") + fieldText(view_, record, view_.columnAtPosition(positions_[i])));
        y += lh;
        // Separators go between fields only, so none follows the last one.
        if (options_.printGrid == PrintOptions::Lines && i + 1 < positions_.size()) {
            painter.setPen(dotted);
            painter.drawLine(QPointF(x0, y - 2 * scaleY_), QPointF(x0 + totalWidth_, y - 2 * scaleY_));
        }
    }
}
