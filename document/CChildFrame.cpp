#include "document/CChildFrame.h"

#include "document/CRowvexDoc.h"
#include "table/CRowvexView.h"

#include <QCloseEvent>
#include <QMouseEvent>

CChildFrame::CChildFrame(CRowvexDoc* document, CRowvexView* view, QWidget* parent)
    : QMdiSubWindow(parent), document_(document), view_(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    if (document) {
        connect(document, &CRowvexDoc::modifiedChanged, this, [this](bool) { updateTitle(); });
        connect(document, &CRowvexDoc::titleChanged, this, [this](const QString&) { updateTitle(); });
    }
    updateTitle();
}

CChildFrame::~CChildFrame() = default;

CRowvexDoc* CChildFrame::document() const
{
    return document_;
}

CRowvexView* CChildFrame::view() const
{
    return view_;
}

void CChildFrame::updateTitle()
{
    if (!document_)
        return;
    // The sub-window would read a "[*]" of the file name as the modified-mark
    // placeholder, and while modified turns every "[*]" into "*": the name is
    // escaped (a doubled "[*]" shows as itself) and the mark written here.
    QString name = document_->title();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(document_->isModified() ? name + u'*' : name);
}

void CChildFrame::closeWithoutPrompt()
{
    prompt_ = false;
    close();
    prompt_ = true;
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    if (document_ && prompt_ && !document_->saveModified()) {
        event->ignore();
        return;
    }
    closed_ = true;
    // The document bar drops the button while this window still counts as
    // open; the manager then lets the document go.
    if (document_)
        document_->onCloseDocument();
    QMdiSubWindow::closeEvent(event);
}

void CChildFrame::mousePressEvent(QMouseEvent* event)
{
    // A press on the caption or the border takes the focus first, which ends
    // an in-place edit in the view before the window moves or resizes.
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QMdiSubWindow::mousePressEvent(event);
}
