#pragma once
// The column header of a table view: movable, clickable sections that show
// the sort-key pictures to the right of their titles.

#include <QHeaderView>

class CRowvexView;

class CRowvexHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CRowvexHeader(CRowvexView* view);

signals:
    // A left click on a section, with whether Ctrl was held at the press.
    void sectionClickedWithModifiers(int logicalIndex, bool ctrlHeld);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    CRowvexView* view_;
    bool ctrlAtPress_ = false;
};
