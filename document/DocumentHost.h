#pragma once
// What documents and views need of the main window and the application,
// without depending on them: the document bar, opening files, new documents.

#include <QString>

class QWidget;
class CRowvexDoc;

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Document bar.
    virtual void addDocumentButton(const QString& text) = 0;
    virtual void removeTemplateButton() = 0;
    // The button of the document that closes (or whose name changed), which
    // need not be the active one; nullptr for a document that never got its
    // window: then the newest button goes.
    virtual void removeDocumentButton(const CRowvexDoc* document) = 0;
    virtual void setDocumentButtonText(const CRowvexDoc* document, const QString& text) = 0;
    // The start-up flag: set until the first document was created or opened.
    virtual bool startupFlag() const = 0;
    virtual void clearStartupFlag() = 0;

    // The application's open-document operation (opens or activates).
    virtual CRowvexDoc* openDocumentFile(const QString& path) = 0;
    // The window that owns progress windows and message boxes.
    virtual QWidget* mainWindow() = 0;
    // Number of open documents.
    virtual int documentCount() const = 0;

    // The installed host; nullptr when the program runs without a main window
    // (tests of the table alone, the benchmark).
    static DocumentHost* current();
    static void install(DocumentHost* host);
};
