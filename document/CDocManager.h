#pragma once
// The document manager: creates documents with their child frame and view in
// the MDI area, finds an open file by its path, and walks the open documents
// for save all and close all.

#include "table/DocumentFormat.h"

#include <QList>
#include <QObject>
#include <QString>

class CChildFrame;
class CRowvexDoc;
class CRowvexView;
class DocumentHost;
class QMdiArea;
class QWidget;

class CDocManager : public QObject {
    Q_OBJECT
public:
    // host may be nullptr (documents then use the installed host, if any).
    CDocManager(QMdiArea* area, DocumentHost* host, QObject* parent = nullptr);
    ~CDocManager() override;

    // File New: a document, frame and view with the one-column table; nullptr
    // when refused (the start-up flag) or failed.
    CRowvexDoc* newDocument();
    // Opens the file, or activates it when already open (same absolute clean
    // path); nullptr when it cannot be opened or its load failed.
    CRowvexDoc* openDocumentFile(const QString& path);
    // The same read with the given options; a document already open on the
    // file is read again with them (after asking about unsaved changes).
    CRowvexDoc* openDocumentFile(const QString& path, const LoadOptions& options);

    QList<CRowvexDoc*> documents() const { return documents_; }
    int documentCount() const { return int(documents_.size()); }
    // Index of the document in creation order (the document bar's order), or -1.
    int indexOf(const CRowvexDoc* document) const;
    CRowvexDoc* activeDocument() const;
    CRowvexView* activeView() const;
    CRowvexDoc* findByPath(const QString& path) const;
    QMdiArea* mdiArea() const { return area_; }
    // Shows and activates the document's child window.
    void activate(CRowvexDoc* document);

    // For every document in list order: the save-if-modified question
    // ("Сохранить изменения %1?" Yes/No/Cancel). False when cancelled.
    bool saveAllModified();
    // Closes every document without further questions.
    void closeAllDocuments();
    // Closes every document with the usual prompts; false when one was cancelled.
    bool closeAll();

signals:
    void documentAdded(CRowvexDoc* document);
    void documentRemoved(CRowvexDoc* document);
    // A file was opened, or a document was saved under a new name: the path
    // for the recent-file list.
    void fileOpened(const QString& path);

private:
    // Opens the file, read with the options when given.
    CRowvexDoc* openWith(const QString& path, const LoadOptions* options);
    CRowvexDoc* makeDocument();
    // Gives the document its view and (hidden) child frame in the area and
    // lists it.
    void attachWindow(CRowvexDoc* document);
    // Drops a document whose frame is closing.
    void remove(CRowvexDoc* document);
    void placeNewFrame(QWidget* frame);
    // Takes away a document whose creation or load failed, with its window,
    // before the user ever saw it.
    void discard(CRowvexDoc* document);
    void show(CRowvexDoc* document);

    QMdiArea* area_;
    DocumentHost* host_;
    QList<CRowvexDoc*> documents_;
    int newCount_ = 0;
};
