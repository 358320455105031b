#pragma once
// The column header of a table view: movable, clickable sections that show
// the sort-key pictures to the right of their titles.

#include <QHeaderView>
#include <QPoint>
#include <QTimer>

class CRowvexView;

class CRowvexHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int TipDelay = 400; // ms

    explicit CRowvexHeader(CRowvexView* view);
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

    CRowvexView* view_;
    bool ctrlAtPress_ = false;
    int stripHeight_ = 0;
    // The hint "Кликнуть для сортировки" after the pointer rests 400 ms.
    QTimer tipTimer_;
    QPoint tipAt_;
};
