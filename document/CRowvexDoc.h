#pragma once
// One document: a CSV file or a new, unsaved table. It holds the path, the
// title and the modified flag; its only view holds the table and does the
// loading and saving.

#include "base/CommandTarget.h"
#include "base/PlatformFiles.h"
#include "document/FileStamp.h"
#include "table/DocumentFormat.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class CChildFrame;
class DocumentJournal;
class CDocManager;
class CRowvexView;
class DocumentHost;
class QFileSystemWatcher;
class QSaveFile;
class QTimer;

class CRowvexDoc : public QObject, public CommandTable {
    Q_OBJECT
public:
    explicit CRowvexDoc(QObject* parent = nullptr);
    ~CRowvexDoc() override;

    QString path() const { return path_; }
    QString title() const { return title_; }
    bool isModified() const { return modified_; }
    // The recovery journal of the document's changes (never null once the
    // view is attached and a table is in it, unless journaling is off).
    DocumentJournal* journal() const { return journal_.get(); }
    // A document that lives only for one run without a window (batch mode)
    // keeps no journal: there is nothing to recover, and a killed run would
    // leave one for the next start to offer. Set before the first load.
    void setJournaling(bool on) { journaling_ = on; }
    // The table was filled outside the undo stack (a new document made from
    // a selection): the journal starts again from its whole content.
    void restartJournal();

    void setModified(bool modified);
    void setTitle(const QString& title);
    // Stores the absolute, cleaned form of the path and takes the file name as title.
    void setPathName(const QString& path);

    // File properties exist only for a document with a file: without a path
    // the command has no handler, so the frame shows it disabled.
    bool hasCommand(int id) const override;
    // The properties window of the document's file.
    void showProperties();

    // Both go away with the child frame.
    CRowvexView* view() const;
    CChildFrame* frame() const;
    // Takes the view's changes (its documentModified signal) from now on.
    void attach(CChildFrame* frame, CRowvexView* view);
    // The document a view is attached to, or nullptr.
    static CRowvexDoc* of(const CRowvexView* view);

    // The manager that created the document (nullptr for a free-standing one).
    CDocManager* manager() const;
    void setManager(CDocManager* manager);
    // The main window's document services: the one given, else the installed one.
    DocumentHost* host() const;
    void setHost(DocumentHost* host) { host_ = host; }

    // New document step; number is the count of new documents so far plus one.
    // Needs the view attached. False when it failed.
    bool onNewDocument(int number);
    // Open step: adds the document-bar button, checks that the file can be
    // opened at all (message and button removal when not) and stores the path.
    // Reads nothing: the view loads at its initial update.
    bool onOpenDocument(const QString& path);
    // Loads the file into the view at its initial update; a lone document
    // takes over the whole area when the last one saved was maximised. False
    // when the load failed (the child frame is then to close).
    bool initialLoad();
    // Saves to the current path (asks for one when there is none). False on
    // failure or refusal; the document then stays modified.
    bool save();
    // Save as: asks for a name, saves, takes the new path.
    bool saveAs();
    // Saves the table to path atomically; false (message shown) on failure.
    // With `form`, the file gets that encoding, line end and mark.
    bool doSave(const QString& path, const DocumentFormat* form = nullptr);
    // The same with the caller's save file (not yet opened): its content
    // replaces the target only when every byte was written.
    bool doSave(QSaveFile& file, const DocumentFormat* form = nullptr);
    // The prompt before closing a modified document: false when cancelled.
    bool saveModified();
    // Called when the child frame closes.
    void onCloseDocument();
    // Shows the file's first lines as the document reads them in the
    // open-with-options dialog; on OK (and after the usual prompt about
    // unsaved changes) reads the file again in the same window with what was
    // chosen. A new document without a file is only closed.
    void reopen();
    // Reads the file again in the same window with what is given (the
    // caller asked about unsaved changes). False when the load failed (the
    // window then closes).
    bool reload(const LoadOptions& options = LoadOptions());
    // Reads the file again in another encoding, asking first when modified.
    void reopenInEncoding(const QByteArray& encoding);

    // The last load stopped before the end of the file (a record that could
    // not be added): the table holds only the records read, and saving over
    // that file asks first. Cleared by a full load and by a save.
    bool isReadShort() const { return readShort_ >= 0; }

    // ---- the file on disk ----
    // How the file looked when it was last loaded or saved.
    const FileStamp& diskStamp() const { return stamp_; }
    // Looks whether another program changed the file: an unmodified
    // document offers to read it again, a modified one warns. The file
    // watcher calls it (after the writes settle); each change is told once.
    void checkDiskChange();

    // The "Maximized" setting: child windows were maximised when last saved.
    static bool maximizedSetting();
    static void setMaximizedSetting(bool maximized);


signals:
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);
    // Saved under a new name (save as), with the new path.
    void savedAs(const QString& path);
    // The child frame is closing: the document is about to go.
    void closing(CRowvexDoc* document);

private:
    // The save with the filter question before it; clears the modified flag on success.
    bool store(const QString& path, const DocumentFormat* form = nullptr);
    // Before writing over the file a short table was read from: asks, No
    // the default. False: do not write.
    bool confirmShortOverwrite(const QString& path);
    // Takes from the view whether the load just done read the whole file.
    void noteLoad();
    // Before writing over the document's own file: asks when another program
    // changed it since it was loaded or saved. False: do not write.
    bool confirmOverwriteChanged(const QString& path);
    // Starts or moves the watch to the document's path and notes its stamp.
    void watchFile();
    // Without a quote character, a field holding the data delimiter would not
    // read back: asked Yes/No (No is the default); false when refused.
    bool confirmFieldsReadBack(const DocumentFormat* form);
    // The Yes/No question before saving a filtered, modified table.
    bool confirmFilteredSave();

    // Starts the recovery journal afresh: the table now stands on the file
    // with this identity (an empty one for a new document).
    void armJournal(const PlatformFiles::FileIdentity& identity);

    std::unique_ptr<DocumentJournal> journal_;
    bool journaling_ = true;
    QString path_;
    QString title_;
    bool modified_ = false;
    // Records the last load read when it stopped early; -1: the whole file.
    qint64 readShort_ = -1;
    QPointer<CChildFrame> frame_;
    QPointer<CRowvexView> view_;
    QPointer<CDocManager> manager_;
    DocumentHost* host_ = nullptr;
    FileStamp stamp_;
    FileStamp told_; // the change last told about
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    bool asking_ = false;
};
