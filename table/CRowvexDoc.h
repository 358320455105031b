#pragma once
// One document: a CSV file or a new, unsaved table. It holds the path, the
// title and the modified flag; its only view holds the table and does the
// loading and saving.

#include "table/CommandTarget.h"

#include <QObject>
#include <QString>

class CChildFrame;
class CRowvexView;

class CRowvexDoc : public QObject, public CommandTarget {
    Q_OBJECT
public:
    explicit CRowvexDoc(QObject* parent = nullptr);
    ~CRowvexDoc() override;

    QString path() const { return path_; }
    QString title() const { return title_; }
    bool isModified() const { return modified_; }
    void setModified(bool modified);
    void setTitle(const QString& title);
    // Stores the absolute, cleaned form of the path and takes the file name as title.
    void setPathName(const QString& path);

    CRowvexView* view() const { return view_; }
    CChildFrame* frame() const { return frame_; }
    void attach(CChildFrame* frame, CRowvexView* view);

    // New document step; number is the count of new documents so far plus one.
    // False when refused (the start-up flag) or failed.
    bool onNewDocument(int number);
    // Open step (reads nothing: the view loads at its initial update).
    bool onOpenDocument(const QString& path);
    // Saves to the current path (asks for one when there is none). False on
    // failure or refusal; the document then stays modified.
    bool save();
    // Save as: asks for a name, saves, takes the new path.
    bool saveAs();
    // Saves the table to path atomically; false (message shown) on failure.
    bool doSave(const QString& path);
    // The prompt before closing a modified document: false when cancelled.
    bool saveModified();
    // Called when the child frame closes.
    void onCloseDocument();

    bool hasCommand(int id) const override;
    void runCommand(int id) override;

signals:
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);

private:
    QString path_;
    QString title_;
    bool modified_ = false;
    CChildFrame* frame_ = nullptr;
    CRowvexView* view_ = nullptr;
};
