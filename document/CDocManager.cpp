#include "document/CDocManager.h"

#include <algorithm>

#include "base/PathNames.h"
#include "document/CChildFrame.h"
#include "document/CRowvexDoc.h"
#include "document/DocumentHost.h"
#include "document/ViewCommands.h"
#include "table/CRowvexView.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QTimer>

CDocManager::CDocManager(QMdiArea* area, DocumentHost* host, QObject* parent)
    : QObject(parent), area_(area), host_(host)
{
}

// Child windows may outlive the manager for a moment while the main window is
// taken down; each document lets go of its view as it goes.
CDocManager::~CDocManager() = default;

CRowvexDoc* CDocManager::makeDocument()
{
    auto* doc = new CRowvexDoc(this);
    doc->setManager(this);
    doc->setHost(host_);
    connect(doc, &CRowvexDoc::closing, this, &CDocManager::remove);
    connect(doc, &CRowvexDoc::savedAs, this, &CDocManager::fileOpened);
    return doc;
}

void CDocManager::attachWindow(CRowvexDoc* doc)
{
    auto* view = new CRowvexView;
    installViewCommands(*view);
    auto* frame = new CChildFrame(doc, view);
    doc->attach(frame, view);
    if (area_)
        area_->addSubWindow(frame);
    documents_.append(doc);
}

void CDocManager::remove(CRowvexDoc* document)
{
    if (!documents_.removeOne(document))
        return;
    emit documentRemoved(document);
    document->deleteLater();
}

void CDocManager::discard(CRowvexDoc* document)
{
    CChildFrame* frame = document->frame();
    // Out of the area first: the document bar then sees one window fewer than
    // buttons and takes the newest button, which is this document's.
    if (frame && area_)
        area_->removeSubWindow(frame);
    document->onCloseDocument();
    remove(document);
    delete frame;
}

void CDocManager::placeNewFrame(QWidget* frame)
{
    // A new window covers most of the free area, each one a step further
    // down and right, so a table is readable at once and earlier ones stay in
    // reach. At start-up the main window is not laid out yet: place the
    // window once the event loop has shown it.
    const int step = 24 * (int(documents_.size() - 1) % 6);
    auto place = [this, frame, step] {
        const QSize free = area_->viewport()->size();
        if (free.width() <= 0 || free.height() <= 0 || frame->isMaximized() || frame->isMinimized())
            return;
        const QSize size(std::max(200, free.width() * 4 / 5), std::max(150, free.height() * 4 / 5));
        frame->setGeometry(QRect(QPoint(step, step), size));
    };
    if (area_->isVisible())
        place();
    else
        QTimer::singleShot(0, frame, place);
}

void CDocManager::show(CRowvexDoc* document)
{
    CChildFrame* frame = document->frame();
    if (!frame)
        return;
    if (!frame->isVisible()) {
        if (area_ && !frame->isMaximized())
            placeNewFrame(frame);
        frame->show();
    }
    if (area_)
        area_->setActiveSubWindow(frame);
}

void CDocManager::activate(CRowvexDoc* document)
{
    if (document)
        show(document);
}

CRowvexDoc* CDocManager::newDocument()
{
    DocumentHost* host = host_ ? host_ : DocumentHost::current();
    // The empty document asked for at start-up is refused once.
    if (host && host->startupFlag()) {
        host->clearStartupFlag();
        host->removeTemplateButton();
        return nullptr;
    }
    CRowvexDoc* doc = makeDocument();
    attachWindow(doc);
    if (!doc->onNewDocument(newCount_ + 1)) {
        CChildFrame* frame = doc->frame();
        if (frame && area_)
            area_->removeSubWindow(frame);
        remove(doc);
        delete frame;
        return nullptr;
    }
    ++newCount_;
    show(doc);
    emit documentAdded(doc);
    return doc;
}

CRowvexDoc* CDocManager::openDocumentFile(const QString& path)
{
    return openWith(path, nullptr);
}

CRowvexDoc* CDocManager::openDocumentFile(const QString& path, const LoadOptions& options)
{
    return openWith(path, &options);
}

CRowvexDoc* CDocManager::openWith(const QString& path, const LoadOptions* options)
{
    const QString clean = cleanPath(path);
    if (CRowvexDoc* open = findByPath(clean)) {
        activate(open);
        if (options && open->saveModified() && !open->reload(*options))
            return nullptr;
        return open;
    }

    CRowvexDoc* doc = makeDocument();
    if (!doc->onOpenDocument(clean)) {
        delete doc;
        return nullptr;
    }
    // The document window shows, in the program's window, while the file is
    // read into it (at start-up the program's window appears then). The
    // program's window first: shown after, it would show the new window too,
    // unplaced, at its smallest size.
    if (area_ && !area_->window()->isVisible())
        area_->window()->show();
    attachWindow(doc);
    show(doc);
    if (options)
        doc->view()->setLoadOptions(*options);
    if (!doc->initialLoad()) {
        discard(doc);
        return nullptr;
    }
    emit documentAdded(doc);
    emit fileOpened(doc->path());
    return doc;
}

int CDocManager::indexOf(const CRowvexDoc* document) const
{
    for (int i = 0; i < documents_.size(); ++i)
        if (documents_.at(i) == document)
            return i;
    return -1;
}

CRowvexDoc* CDocManager::activeDocument() const
{
    if (!area_)
        return nullptr;
    auto* frame = qobject_cast<CChildFrame*>(area_->currentSubWindow());
    return frame ? frame->document() : nullptr;
}

CRowvexView* CDocManager::activeView() const
{
    CRowvexDoc* doc = activeDocument();
    return doc ? doc->view() : nullptr;
}

CRowvexDoc* CDocManager::findByPath(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString clean = cleanPath(path);
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    for (CRowvexDoc* doc : documents_) {
        if (doc->path().isEmpty())
            continue;
        if (doc->path().compare(clean, pathCase()) == 0)
            return doc;
        // The same file reached through a link is the same document.
        if (!canonical.isEmpty() && QFileInfo(doc->path()).canonicalFilePath() == canonical)
            return doc;
    }
    return nullptr;
}

bool CDocManager::saveAllModified()
{
    const QList<CRowvexDoc*> docs = documents_;
    for (CRowvexDoc* doc : docs)
        if (documents_.contains(doc) && !doc->saveModified())
            return false;
    return true;
}

void CDocManager::closeAllDocuments()
{
    const QList<CRowvexDoc*> docs = documents_;
    for (CRowvexDoc* doc : docs) {
        if (!documents_.contains(doc))
            continue;
        if (CChildFrame* frame = doc->frame())
            frame->closeWithoutPrompt();
        else
            remove(doc);
    }
}

bool CDocManager::closeAll()
{
    if (!saveAllModified())
        return false;
    closeAllDocuments();
    return true;
}
