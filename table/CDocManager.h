#pragma once
// The document manager: creates documents with their child frame and view in
// the MDI area, finds an open file by its path, and walks the open documents
// for save all and close all.

#include <QList>
#include <QObject>
#include <QString>

class CChildFrame;
class CRowvexDoc;
class CRowvexView;
class DocumentHost;
class QMdiArea;

class CDocManager : public QObject {
    Q_OBJECT
public:
    CDocManager(QMdiArea* area, DocumentHost* host, QObject* parent = nullptr);
    ~CDocManager() override;

    // File New: a document, frame and view with the one-column table; nullptr
    // when refused (the start-up flag) or failed.
    CRowvexDoc* newDocument();
    // Opens the file, or activates it when already open (same absolute clean
    // path); nullptr when it cannot be opened or its load failed.
    CRowvexDoc* openDocumentFile(const QString& path);

    QList<CRowvexDoc*> documents() const { return documents_; }
    int documentCount() const { return int(documents_.size()); }
    CRowvexDoc* activeDocument() const;
    CRowvexView* activeView() const;
    CRowvexDoc* findByPath(const QString& path) const;
    QMdiArea* mdiArea() const { return area_; }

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
    // A file was opened successfully (for the recent-file list).
    void fileOpened(const QString& path);

private:
    CRowvexDoc* create();
    void remove(CRowvexDoc* document);

    QMdiArea* area_;
    DocumentHost* host_;
    QList<CRowvexDoc*> documents_;
    int newCount_ = 0;
};
