#pragma once
// The child window of one document: an MDI sub-window holding its one view.
// Its caption shows the document's title with the modified mark.

#include <QMdiSubWindow>
#include <QPointer>

class CRowvexDoc;
class CRowvexView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CRowvexDoc* document, CRowvexView* view, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CRowvexDoc* document() const;
    CRowvexView* view() const;

    // Closes without the save prompt (close all after save all, a failed load).
    void closeWithoutPrompt();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateTitle();

    QPointer<CRowvexDoc> document_;
    QPointer<CRowvexView> view_;
    bool prompt_ = true;
    bool closed_ = false;
};
