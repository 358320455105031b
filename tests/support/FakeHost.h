#pragma once
// A DocumentHost for tests: keeps a document bar by the main frame's rules
// and records every call made to it. Installs itself while it lives.

#include "document/DocumentHost.h"

#include <QStringList>

class CDocManager;

class FakeHost : public DocumentHost {
public:
    explicit FakeHost(CDocManager* manager = nullptr);
    ~FakeHost() override;

    void setManager(CDocManager* manager) { manager_ = manager; }
    void setMainWindow(QWidget* window) { window_ = window; }

    // Every call in order: "add:<text>", "removeTemplate", "remove",
    // "setText:<text>", "open:<path>".
    QStringList calls;
    // The bar's buttons in order; while templateButton is set, entry 0 is the
    // placeholder.
    QStringList bar;
    bool templateButton = true;
    bool startup = true;
    // The document buttons' texts (the placeholder left out).
    QStringList documentButtons() const;

    void addDocumentButton(const QString& text) override;
    void removeTemplateButton() override;
    void removeDocumentButton(const CRowvexDoc* document) override;
    void setDocumentButtonText(const CRowvexDoc* document, const QString& text) override;
    bool startupFlag() const override { return startup; }
    void clearStartupFlag() override { startup = false; }
    CRowvexDoc* openDocumentFile(const QString& path) override;
    QWidget* mainWindow() override { return window_; }
    int documentCount() const override;

private:
    // Index in the bar of the document's button, or -1.
    int indexOf(const CRowvexDoc* document) const;

    CDocManager* manager_ = nullptr;
    QWidget* window_ = nullptr;
    DocumentHost* previous_ = nullptr;
};
