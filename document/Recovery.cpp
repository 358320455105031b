/*
 * Finds the journals left behind, lets the user choose among them and replays the chosen ones into
 * documents. offerRecovery drives it: findOrphanJournals takes a handle on each journal and
 * decodes it, the dialog gives back checked rows as indexes into that same vector, and
 * recoverJournal opens or builds the document before replaying onto it. OrphanJournal has no
 * destructor that closes its handle, so each path has to end in releaseJournal. Where a journal's
 * file is deleted, that happens while its handle is still held.
 */
#include "document/Recovery.h"

#include "base/PlatformFiles.h"
#include "base/Ui.h"
#include "document/CRowvexDoc.h"
#include "document/DocumentJournal.h"
#include "document/JournalReplay.h"
#include "res/Strings.h"
#include "table/CRowvexView.h"
#include "table/LoadResult.h"
#include "table/TextCodec.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QByteArray readAll(int handle, const QString& fileName)
{
    (void)handle;
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fileOf(const journal::Header& h)
{
    return QString::fromStdString(h.path);
}

// The file is the one the journal's changes were made on: same identity and
// the same bytes.
bool sameFile(const journal::Header& h)
{
    const QString path = fileOf(h);
    const PlatformFiles::FileIdentity now = PlatformFiles::fileIdentity(path);
    if (!now.valid || now.size != h.size || now.modifiedNs != h.modifiedNs || now.device != h.device
        || now.inode != h.inode)
        return false;
    // With a checksum of 0 in the header the identity alone decides, and the contents are not
    // read.
    if (h.checksum == 0)
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    journal::Checksum sum;
    // Summed in pieces of at most 1 MiB, so a large file need not fit in memory. Only the n bytes
    // just read are added, since after a short last read the rest of the buffer still holds older
    // data.
    std::string buffer(std::size_t(1) << 20, '\0');
    for (;;) {
        // read gives 0 at the end and -1 on an error; both end the loop, and the sum of what was
        // read decides.
        const qint64 n = f.read(buffer.data(), qint64(buffer.size()));
        if (n <= 0)
            break;
        sum.add(std::string_view(buffer.data(), std::size_t(n)));
    }
    return sum.value() == h.checksum;
}

} // namespace

std::vector<OrphanJournal> findOrphanJournals()
{
    std::vector<OrphanJournal> out;
    const QString folder = PlatformFiles::journalFolder();
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    // The name list is complete before the loop starts, so deleting files in the body does not
    // disturb it. Its order becomes the order of the dialog's rows.
    for (const QString& name : dir.entryList({QStringLiteral("*.tbxj")}, QDir::Files, QDir::Name)) {
        OrphanJournal j;
        j.fileName = dir.filePath(name);
        j.handle = PlatformFiles::takeJournal(j.fileName);
        if (j.handle < 0)
            continue; // a running program's
        const QByteArray bytes = readAll(j.handle, j.fileName);
        j.decoded = journal::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        // Tested before validStart, because a journal that fails the check below is deleted.
        if (j.decoded.otherVersion) {
            // Written by another version of the program: not ours to read, nor to delete.
            PlatformFiles::closeFile(j.handle);
            continue;
        }
        // A leading Content step is the starting content and not a change, so base is 1 with it
        // and 0 without. Content alone gives 1 <= 1 and the journal goes; Content and one more
        // step give 2 > 1 and it stays, as does a single step of another kind (1 > 0).
        const std::size_t base = !j.decoded.steps.empty() && j.decoded.steps.front().kind == journal::Kind::Content;
        if (!j.decoded.validStart || j.decoded.steps.size() <= base) {
            // Nothing to give back (cut before its first change).
            QFile::remove(j.fileName);
            PlatformFiles::closeFile(j.handle);
            continue;
        }
        out.push_back(std::move(j));
    }
    return out;
}

// Gives up the hold but leaves the file on the disk, so a later findOrphanJournals can take it
// again.
void releaseJournal(OrphanJournal& j)
{
    PlatformFiles::closeFile(j.handle);
    j.handle = -1;
}

QString CRecoveryDlg::entryText(const OrphanJournal& j)
{
    const journal::Header& h = j.decoded.header;
    // An empty path marks a document without a file; its title stands in, as in recoverJournal.
    const QString name = h.path.empty() ? QString::fromStdString(h.title) : fileOf(h);
    const std::size_t changes = journal::userChanges(j.decoded, j.decoded.steps.size());
    const std::int64_t last = j.decoded.steps.empty() ? h.startedMs : j.decoded.steps.back().timeMs;
    const QString when = QLocale().toString(QDateTime::fromMSecsSinceEpoch(last), QLocale::ShortFormat);
    return Strings::format(
        Strings::text(j.decoded.stopped ? Strings::RecoveryEntryStopped : Strings::RecoveryEntry),
        {name, QString::number(changes), when});
}

CRecoveryDlg::CRecoveryDlg(const std::vector<OrphanJournal>& journals, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Strings::text(Strings::RecoveryCaption));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(Strings::text(Strings::RecoveryIntro), this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    list_ = new QListWidget(this);
    // An entry says more when its journal stopped: wrapped, not cut.
    list_->setWordWrap(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row i has to be journals[i]: checked() returns row numbers, and offerRecovery uses them as
    // indexes into the vector.
    for (const OrphanJournal& j : journals) {
        auto* item = new QListWidgetItem(entryText(j), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* recover = buttons->addButton(Strings::text(Strings::RecoveryRecover), QDialogButtonBox::AcceptRole);
    QPushButton* discard = buttons->addButton(Strings::text(Strings::RecoveryDiscard), QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton(Strings::text(Strings::RecoveryLater), QDialogButtonBox::RejectRole);
    recover->setObjectName(QStringLiteral("recover"));
    discard->setObjectName(QStringLiteral("discard"));
    later->setObjectName(QStringLiteral("later"));
    recover->setDefault(true);
    connect(recover, &QPushButton::clicked, this, &QDialog::accept);
    // Closes with 2, apart from Accepted (1) and Rejected (0), so offerRecovery can tell the three
    // answers apart.
    connect(discard, &QPushButton::clicked, this, [this] { done(Discard); });
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 300);
}

std::vector<int> CRecoveryDlg::checked() const
{
    std::vector<int> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            out.push_back(i);
    return out;
}

// Chooses the starting point first: the journal's own content, the unchanged file, or a new
// document with the file's present content. Whatever fails on the way leaves doc null, an empty
// host function included, and one check after the branches handles it.
CRowvexDoc* recoverJournal(const RecoveryHost& host, OrphanJournal& j)
{
    const journal::Header& h = j.decoded.header;
    const std::vector<journal::Step>& steps = j.decoded.steps;
    CRowvexDoc* doc = nullptr;
    const QString path = fileOf(h);
    const QString name = path.isEmpty() ? QString::fromStdString(h.title) : path;
    if (path.isEmpty()) {
        doc = host.newDocument ? host.newDocument() : nullptr;
        if (doc && doc->view()) {
            const text::Encoding encoding = text::Encoding::fromName(QByteArray::fromStdString(h.encoding));
            doc->view()->setEncoding(encoding);
            doc->view()->setDialect(csv::Dialect{h.data, h.headerDelimiter, h.quote});
            // There is no file to load here, so the table is rebuilt from the journal's steps
            // before the changes are replayed.
            if (!fillFromContent(*doc->view(), steps))
                doc = nullptr;
            else
                doc->restartJournal();
        }
    } else if (sameFile(h)) {
        doc = host.openFile ? host.openFile(path) : nullptr;
    } else {
        // Never over the user's file: its present content as a new
        // document, with the changes that still fit it.
        showMessage(Strings::format(Strings::text(Strings::RecoveryFileChanged), {path}), Ui::Ok, Ui::Warning);
        doc = host.newDocument ? host.newDocument() : nullptr;
        // A file that is gone skips the load, and the replay runs on the new document as the host
        // gave it.
        if (doc && doc->view() && QFileInfo::exists(path)) {
            // Set ahead of loadFile, so that the file is read with the encoding and separators the
            // journal recorded.
            doc->view()->setLoadOptions(
                LoadOptions{QByteArray::fromStdString(h.encoding), csv::Dialect{h.data, h.headerDelimiter, h.quote}});
            doc->view()->clearTable();
            if (doc->view()->loadFile(path) != LoadResult::Loaded)
                doc = nullptr;
            else
                doc->restartJournal();
        }
        if (doc)
            doc->setTitle(Strings::format(Strings::text(Strings::RecoveryNewDocument), {QFileInfo(path).fileName()}));
    }
    // The journal is released but its file stays, so the changes can be offered again another
    // time.
    if (!doc || !doc->view()) {
        showMessage(Strings::format(Strings::text(Strings::RecoveryFailed), {name}), Ui::Ok, Ui::Warning);
        releaseJournal(j);
        return nullptr;
    }
    const ReplayResult r = replayJournal(*doc->view(), j.decoded);
    // The document's own journal holds the changes again from here on; the
    // old one goes before anything waits for the user, so that a crash
    // meanwhile does not offer the changes twice.
    if (doc->journal())
        doc->journal()->flush();
    QFile::remove(j.fileName);
    releaseJournal(j);
    // Counts only within the steps the replay applied, so the number can be lower than in the
    // dialog's entry, which covers all steps.
    const QString applied = QString::number(journal::userChanges(j.decoded, std::size_t(r.applied)));
    // At most one of the two messages appears: damage or a replay that stopped comes before a
    // journal that was ended on purpose.
    if (r.stopped || j.decoded.damagedBytes > 0)
        showMessage(Strings::format(Strings::text(Strings::RecoveryDamaged), {name, applied}), Ui::Ok, Ui::Warning);
    else if (j.decoded.stopped)
        showMessage(Strings::format(Strings::text(Strings::RecoveryStopped), {name, applied}), Ui::Ok, Ui::Warning);
    return doc;
}

int offerRecovery(const RecoveryHost& host)
{
    std::vector<OrphanJournal> found = findOrphanJournals();
    if (found.empty())
        return 0;
    CRecoveryDlg dlg(found, modalOwner());
    const int result = Ui::instance().execDialog(dlg);
    const std::vector<int> chosen = dlg.checked();
    int recovered = 0;
    // Each journal is released in this loop whatever the answer: recoverJournal does it on both
    // its failing and its succeeding path, the other branches do it here.
    for (int i = 0; i < int(found.size()); ++i) {
        OrphanJournal& j = found[std::size_t(i)];
        const bool picked = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
        if (picked && result == QDialog::Accepted) {
            recovered += recoverJournal(host, j) != nullptr;
        } else if (picked && result == CRecoveryDlg::Discard) {
            QFile::remove(j.fileName);
            releaseJournal(j);
        } else {
            // Unchecked rows end here on any answer, and all rows on "later"; their files are
            // kept.
            releaseJournal(j);
        }
    }
    return recovered;
}
