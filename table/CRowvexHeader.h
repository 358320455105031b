#pragma once
// The column header of a table view: movable, clickable sections that show
// the sort-key pictures to the right of their titles.

#include "table/SortKeys.h"

#include <QHeaderView>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <array>
#include <vector>

class CRowvexHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int TipDelay = 400; // ms

    // The pictures a section shows beside its title.
    enum SortPicture {
        NoPicture = -1,
        BlankPicture = 0,
        DescendingPicture = 1, // the first key, order reversed
        AscendingPicture = 2,  // the first key
        SecondKeyPicture = 3,  // a digit 2
        ThirdKeyPicture = 4,   // a digit 3
    };

    // The header of a table view: its parent, whose viewport gets the
    // context menu requests made over the sections.
    explicit CRowvexHeader(QAbstractItemView* view);
    // Shows the keys' pictures on the columns they name (of columnCount) and
    // redraws; where a column stands in two keys, the earlier key's.
    void setSortPictures(const SortKeys& keys, int columnCount);
    // No column shows a picture (a new or cleared table).
    void clearSortPictures();
    SortPicture sortPicture(int column) const;
    // The hint's timer (running while the pointer rests on the header).
    const QTimer& tipTimer() const { return tipTimer_; }

    // Room under the sections for a row of per-column controls (the filter
    // bar lives there); 0 gives none.
    void setStripHeight(int height);
    int stripHeight() const { return stripHeight_; }
    QSize sizeHint() const override;

signals:
    // The sections moved, resized or scrolled: controls in the strip follow.
    void stripGeometryChanged();
    // A left click on a section, with whether Ctrl was held at the press.
    void sectionClickedWithModifiers(int logicalIndex, bool ctrlHeld);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void updateGeometries() override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void showTip();
    void buildPictures();

    QAbstractItemView* view_;
    std::array<QPixmap, 5> pictures_; // by SortPicture
    std::vector<SortPicture> pictureOf_; // by column index
    bool ctrlAtPress_ = false;
    int stripHeight_ = 0;
    // The hint "Кликнуть для сортировки" after the pointer rests 400 ms.
    QTimer tipTimer_;
    QPoint tipAt_;
};
