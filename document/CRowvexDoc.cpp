#include "document/CRowvexDoc.h"
#include "document/DocumentJournal.h"

#include "base/FileFailure.h"
#include "base/PathNames.h"
#include "base/PlatformFiles.h"
#include "base/SettingsStore.h"
#include "base/Ui.h"
#include "base/WaitCursor.h"
#include "document/CChildFrame.h"
#include "document/CDocManager.h"
#include "document/CFileFormatDlg.h"
#include "document/CFilePropertiesDlg.h"
#include "document/COpenOptionsDlg.h"
#include "document/DocumentHost.h"
#include "res/Commands.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/FieldCheck.h"
#include "table/LoadResult.h"
#include "table/QtByteSource.h"
#include "table/RecordModel.h"
#include "table/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace {

QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 ? name.left(dot) : name;
}

} // namespace

CRowvexDoc::CRowvexDoc(QObject* parent)
    : QObject(parent)
{
    addCommand(Commands::FileClose, [this] {
        if (frame_)
            frame_->close();
    });
    addCommand(Commands::FileSave, [this] { save(); });
    addCommand(Commands::FileSaveAs, [this] { saveAs(); });
    addCommand(Commands::Reopen, [this] { reopen(); });
    addCommand(Commands::Properties, [this] { showProperties(); });
    // Reading the file again in another encoding (a new table has no file to read).
    addCommands(Commands::EncodingFirst, Commands::EncodingFirst + int(text::Encoding::choices().size()) - 1,
                [this](int id) {
                    if (!path_.isEmpty())
                        reopenInEncoding(text::Encoding::choices().at(id - Commands::EncodingFirst));
                });
}

namespace {
// The view carries a pointer back to its document as a property: the table
// layer cannot know documents.
constexpr char DocumentProperty[] = "tabrixDocument";
} // namespace

bool CRowvexDoc::hasCommand(int id) const
{
    if (id == Commands::Properties && path_.isEmpty())
        return false;
    return CommandTable::hasCommand(id);
}

void CRowvexDoc::showProperties()
{
    if (path_.isEmpty())
        return;
    CFilePropertiesDlg dlg(path_, host_ ? host_->mainWindow() : nullptr);
    Ui::instance().execDialog(dlg);
}

CRowvexDoc::~CRowvexDoc()
{
    journal_.reset();
    if (view_)
        view_->setProperty(DocumentProperty, QVariant());
}

CRowvexDoc* CRowvexDoc::of(const CRowvexView* view)
{
    if (!view)
        return nullptr;
    return qobject_cast<CRowvexDoc*>(view->property(DocumentProperty).value<QObject*>());
}

CRowvexView* CRowvexDoc::view() const
{
    return view_;
}

CChildFrame* CRowvexDoc::frame() const
{
    return frame_;
}

CDocManager* CRowvexDoc::manager() const
{
    return manager_;
}

void CRowvexDoc::setManager(CDocManager* manager)
{
    manager_ = manager;
}

DocumentHost* CRowvexDoc::host() const
{
    return host_ ? host_ : DocumentHost::current();
}

void CRowvexDoc::attach(CChildFrame* frame, CRowvexView* view)
{
    if (view_ && view_ != view) {
        disconnect(view_, &CRowvexView::documentModified, this, &CRowvexDoc::setModified);
        view_->setProperty(DocumentProperty, QVariant());
    }
    frame_ = frame;
    view_ = view;
    if (view) {
        view->setProperty(DocumentProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        connect(view, &CRowvexView::documentModified, this, &CRowvexDoc::setModified, Qt::UniqueConnection);
        // The view's commands start their file dialogs beside the file.
        view->setWindowFilePath(path_);
    }
}

void CRowvexDoc::setModified(bool modified)
{
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

void CRowvexDoc::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit titleChanged(title);
}

void CRowvexDoc::setPathName(const QString& path)
{
    path_ = cleanPath(path);
    if (view_)
        view_->setWindowFilePath(path_);
    setTitle(QFileInfo(path_).fileName());
}

bool CRowvexDoc::onNewDocument(int number)
{
    path_.clear();
    if (view_)
        view_->setWindowFilePath(QString());
    readShort_ = -1;
    setModified(false);
    setTitle(Strings::text(Strings::AppTitle) + QString::number(number));
    if (view_) {
        view_->readScreenResolution();
        view_->clearTable();
        view_->createColumns({text::fromDisplay(Strings::text(Strings::New))});
        view_->setTableLoaded(true);
        armJournal(PlatformFiles::FileIdentity());
    }
    if (DocumentHost* h = host())
        h->addDocumentButton(title_);
    return true;
}

bool CRowvexDoc::onOpenDocument(const QString& path)
{
    const QString clean = cleanPath(path);
    DocumentHost* h = host();
    // The button comes first; a file that cannot be opened takes it away again.
    if (h)
        h->addDocumentButton(QFileInfo(clean).completeBaseName());
    QFile probe(clean);
    if (!openForReading(probe)) {
        if (h)
            h->removeDocumentButton(nullptr);
        return false;
    }
    probe.close();
    if (h && h->startupFlag()) {
        h->clearStartupFlag();
        h->removeTemplateButton();
    }
    setPathName(clean);
    setModified(false);
    return true;
}

bool CRowvexDoc::initialLoad()
{
    if (!view_ || path_.isEmpty())
        return false;
    WaitCursor wait;
    view_->readScreenResolution();
    view_->clearTable();
    // The stamp comes first: a change while the file is read is a change.
    const FileStamp before = FileStamp::of(path_);
    journal_.reset();
    const PlatformFiles::FileIdentity identity = PlatformFiles::fileIdentity(path_);
    if (view_->loadFile(path_) != LoadResult::Loaded)
        return false;
    noteLoad();
    watchFile();
    stamp_ = before;
    armJournal(identity);

    int open = 1;
    if (manager_)
        open = manager_->documentCount();
    else if (DocumentHost* h = DocumentHost::current())
        open = h->documentCount();
    if (open == 1 && maximizedSetting() && frame_)
        frame_->showMaximized();
    view_->setModified(false);
    return true;
}

bool CRowvexDoc::confirmFilteredSave()
{
    if (!view_ || view_->recordModel()->unlistedCount() == 0 || !modified_)
        return true;
    const QString question = Strings::text(Strings::FilterActive) + u' ' + Strings::text(Strings::SaveAnyway);
    return showMessage(question, Ui::YesNo, Ui::Warning, QString(), Ui::AnswerYes) == Ui::AnswerYes;
}

bool CRowvexDoc::confirmFieldsReadBack(const DocumentFormat* form)
{
    if (!view_ || view_->delimiter(DelimiterKind::Quote) != 0)
        return true;
    const int title = view_->titleNotReadBack();
    if (title >= 0) {
        const bool empty = view_->columnTitle(title).empty();
        const QString question = Strings::format(
            Strings::text(empty ? Strings::EmptySoleTitle : Strings::DelimiterInTitle),
            {QString::number(title + 1), view_->displayText(view_->columnTitle(title)),
             QString(QChar::fromLatin1(view_->delimiter(DelimiterKind::Data)))});
        if (showMessage(question, Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo) != Ui::AnswerYes)
            return false;
    }
    const char d = view_->delimiter(DelimiterKind::Data);
    const int p = view_->recordNotReadBack(form);
    if (p < 0)
        return true;
    const QString question = Strings::format(Strings::text(Strings::DelimiterInField),
                                             {QString::number(p + 1), QString(QChar::fromLatin1(d))});
    return showMessage(question, Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo) == Ui::AnswerYes;
}

bool CRowvexDoc::store(const QString& path, const DocumentFormat* form)
{
    if (!confirmShortOverwrite(path))
        return false;
    if (!confirmFilteredSave())
        return false;
    if (!confirmFieldsReadBack(form))
        return false;
    if (!confirmOverwriteChanged(path))
        return false;
    if (!doSave(path, form))
        return false;
    // The file written is the document's from now on (save as takes its
    // path), and it holds the whole table.
    readShort_ = -1;
    // Through the view: its undo history marks this state as the file's.
    if (view_)
        view_->setModified(false);
    setModified(false);
    // Saved: the journal's changes are in the file now.
    armJournal(PlatformFiles::fileIdentity(path_));
    return true;
}

bool CRowvexDoc::confirmShortOverwrite(const QString& path)
{
    if (readShort_ < 0 || path_.isEmpty())
        return true;
    // The same file by another name (a link) loses its records just the same.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (cleanPath(path) != path_ && (canonical.isEmpty() || canonical != QFileInfo(path_).canonicalFilePath()))
        return true;
    // A file that vanished has nothing left to lose.
    if (!QFileInfo::exists(path))
        return true;
    return showMessage(Strings::format(Strings::text(Strings::ReadShortOverwrite),
                                       {path_, QString::number(readShort_)}),
                       Ui::YesNo, Ui::Warning, QString(), Ui::AnswerNo)
        == Ui::AnswerYes;
}

bool CRowvexDoc::confirmOverwriteChanged(const QString& path)
{
    if (!stamp_.known || path_.isEmpty() || cleanPath(path) != path_)
        return true;
    const FileStamp now = FileStamp::of(path_);
    // A file that vanished is written anew.
    if (!now.exists || now.sameAs(stamp_))
        return true;
    return showMessage(Strings::format(Strings::text(Strings::ChangedOnDiskOverwrite), {path_}), Ui::YesNo,
                       Ui::Warning, QString(), Ui::AnswerNo)
        == Ui::AnswerYes;
}

void CRowvexDoc::watchFile()
{
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        settle_ = new QTimer(this);
        settle_->setSingleShot(true);
        // Another program writes in pieces: look once the writes settled.
        settle_->setInterval(300);
        connect(settle_, &QTimer::timeout, this, &CRowvexDoc::checkDiskChange);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_->start(); });
    }
    const QStringList watched = watcher_->files();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    if (!path_.isEmpty() && QFileInfo::exists(path_))
        watcher_->addPath(path_);
    stamp_ = FileStamp::of(path_);
    told_ = stamp_;
}

void CRowvexDoc::checkDiskChange()
{
    if (asking_ || path_.isEmpty() || !stamp_.known)
        return;
    // Not while a dialog or a long operation runs its own event loop: reading
    // the file again would pull the table from under it (an open record form
    // would store into another record). The look waits until it is over.
    if (QApplication::activeModalWidget() || QGuiApplication::overrideCursor()) {
        if (settle_)
            settle_->start();
        return;
    }
    const FileStamp now = FileStamp::of(path_);
    // A file replaced by renaming is a new file: the watch follows the path.
    if (watcher_ && now.exists && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
    if (!now.exists || now.sameAs(stamp_) || now.sameAs(told_))
        return;
    told_ = now;
    asking_ = true;
    if (modified_) {
        showMessage(Strings::format(Strings::text(Strings::ChangedOnDiskModified), {path_}));
    } else if (showMessage(Strings::format(Strings::text(Strings::ChangedOnDiskReload), {path_}), Ui::YesNo,
                           Ui::Question, QString(), Ui::AnswerYes)
               == Ui::AnswerYes) {
        LoadOptions again;
        if (view_ && !view_->format().encodingDetected)
            again.encoding = view_->format().encoding.name(); // the one the user chose stays
        reload(again);
    }
    asking_ = false;
}

bool CRowvexDoc::reload(const LoadOptions& options)
{
    if (!view_ || path_.isEmpty())
        return false;
    WaitCursor wait;
    view_->clearTable();
    view_->setLoadOptions(options);
    const FileStamp before = FileStamp::of(path_);
    journal_.reset(); // reading the file again ends the journal
    const PlatformFiles::FileIdentity identity = PlatformFiles::fileIdentity(path_);
    if (view_->loadFile(path_) != LoadResult::Loaded) {
        if (frame_)
            QTimer::singleShot(0, frame_, [f = frame_] {
                if (f)
                    f->close();
            });
        return false;
    }
    noteLoad();
    watchFile();
    stamp_ = before;
    view_->setModified(false);
    armJournal(identity);
    return true;
}

void CRowvexDoc::noteLoad()
{
    readShort_ = view_ && view_->loadStoppedEarly() ? qint64(view_->recordModel()->tableCount()) : -1;
}

void CRowvexDoc::reopenInEncoding(const QByteArray& encoding)
{
    if (!view_ || path_.isEmpty())
        return;
    if (modified_
        && showMessage(Strings::format(Strings::text(Strings::ReopenInEncoding), {title_, QString::fromLatin1(encoding)}),
                       Ui::YesNo, Ui::Question, QString(), Ui::AnswerNo)
            != Ui::AnswerYes)
        return;
    // The same table, its bytes shown another way: the separators it was read with stay.
    reload(LoadOptions{encoding, view_->format().readDialect});
}

bool CRowvexDoc::save()
{
    if (path_.isEmpty())
        return saveAs();
    return store(path_);
}

bool CRowvexDoc::saveAs()
{
    DocumentHost* h = host();
    const QString proposal = path_.isEmpty() ? title_ : path_;
    Ui::SaveOptions options;
    // A name typed without an extension still ends up as a table file.
    options.defaultSuffix = QStringLiteral("csv");
    const QString name = Ui::instance().saveFileName(h ? h->mainWindow() : nullptr,
                                                     Strings::text(Strings::SaveAsCaption), proposal,
                                                     Strings::text(Strings::CsvFilesFilter), options);
    if (name.isEmpty())
        return false;
    // The copy's encoding and line ends; characters it cannot hold are
    // refused before anything is written.
    std::optional<DocumentFormat> form;
    if (view_) {
        CFileFormatDlg dialog(view_->format(), h ? h->mainWindow() : nullptr);
        if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
            return false;
        form = dialog.chosen();
        QString character;
        const long long bad = view_->firstUnconvertible(form->encoding, &character);
        if (bad != 0) {
            const QString encodingName = QString::fromLatin1(form->encoding.name());
            showMessage(bad < 0 ? Strings::format(Strings::text(Strings::TitleNotInEncoding), {character, encodingName})
                                : Strings::format(Strings::text(Strings::RecordNotInEncoding),
                                                  {QString::number(bad), character, encodingName}));
            return false;
        }
    }
    if (!store(name, form ? &*form : nullptr))
        return false;
    if (form) {
        view_->convertTable(form->encoding);
        view_->setLineEnd(form->lineEnd, form->byteOrderMark);
    }
    setPathName(name);
    // The journal stands on the file written, in the form it was written in.
    armJournal(PlatformFiles::fileIdentity(path_));
    watchFile();
    if (h)
        h->setDocumentButtonText(this, withoutExtension(title_));
    emit savedAs(path_);
    return true;
}

bool CRowvexDoc::doSave(const QString& path, const DocumentFormat* form)
{
    QSaveFile file(path);
    return doSave(file, form);
}

bool CRowvexDoc::doSave(QSaveFile& file, const DocumentFormat* form)
{
    if (!view_)
        return false;
    const QString path = file.fileName();
    // Unbuffered: the view writes large blocks itself, and a failing write
    // shows up at once instead of at the final flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        showFileFailure(path, file.errorString());
        return false;
    }
    if (view_->writeFile(file, form) < 0) {
        const QString reason = file.errorString();
        // Discards the temporary file now; the old file was never touched.
        file.cancelWriting();
        file.commit();
        showFileFailure(path, reason);
        return false;
    }
    // The new file takes the old one's owner and group before it takes its
    // place (the mode is kept by the save file itself).
    PlatformFiles::keepOwner(file.handle(), path);
    if (!file.commit()) {
        showFileFailure(path, file.errorString());
        return false;
    }
    // Our own write is no change by another program.
    if (cleanPath(path) == path_)
        watchFile();
    setMaximizedSetting(frame_ && frame_->isMaximized());
    return true;
}

bool CRowvexDoc::saveModified()
{
    if (!modified_)
        return true;
    if (view_ && view_->recordModel()->unlistedCount() > 0)
        showMessage(Strings::text(Strings::FilterActive));
    const QString prompt = Strings::text(Strings::SaveChanges).arg(title_);
    switch (showMessage(prompt, Ui::YesNoCancel, Ui::Question, QString(), Ui::AnswerYes)) {
    case Ui::AnswerYes: return save();
    case Ui::AnswerNo: return true;
    default: return false;
    }
}

void CRowvexDoc::armJournal(const PlatformFiles::FileIdentity& identity)
{
    journal_.reset();
    if (view_ && journaling_)
        journal_ = std::make_unique<DocumentJournal>(*view_, DocumentJournal::Source{path_, title_, identity});
}

void CRowvexDoc::restartJournal()
{
    armJournal(PlatformFiles::FileIdentity());
}

void CRowvexDoc::onCloseDocument()
{
    journal_.reset(); // closed without saving: the changes are let go
    if (DocumentHost* h = host())
        h->removeDocumentButton(this);
    emit closing(this);
}

void CRowvexDoc::reopen()
{
    // A new table has no file to read again: closing it is all there is.
    if (!view_ || path_.isEmpty()) {
        if (frame_)
            frame_->close();
        return;
    }
    // The file's first lines split as the document reads them now (the
    // separators set since included); another encoding or other separators
    // may be chosen before it is read again in the same window.
    DocumentHost* h = host();
    COpenOptionsDlg dialog(path_, h ? h->mainWindow() : nullptr);
    dialog.preset(view_->format());
    if (Ui::instance().execDialog(dialog) != QDialog::Accepted)
        return;
    if (!saveModified())
        return;
    reload(dialog.options());
}

bool CRowvexDoc::maximizedSetting()
{
    return SettingsStore::readInt(QStringLiteral("Maximized"), 0) != 0;
}

void CRowvexDoc::setMaximizedSetting(bool maximized)
{
    SettingsStore::writeInt(QStringLiteral("Maximized"), maximized ? 1 : 0);
}
