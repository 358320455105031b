#pragma once
// Recovery after a crash: the journals (document/DocumentJournal.h) that no
// running program holds are offered in one dialog, "Восстановление"; each
// recovered one opens its file again and applies its changes, so the
// document stands modified as it was, its changes on the undo stack. A file
// changed or gone since is never written over: its changes come as a new
// document. Discarded journals are deleted; "later" keeps them.

#include "table/JournalFormat.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class CRowvexDoc;
class QListWidget;

// A journal left by a program that is gone, held (locked) by this one.
struct OrphanJournal {
    QString fileName;
    int handle = -1;
    journal::Decoded decoded;
};

// The journals in the journal folder no running program holds, with at
// least one change; ones with none are deleted on the way.
std::vector<OrphanJournal> findOrphanJournals();
void releaseJournal(OrphanJournal& j);

class CRecoveryDlg : public QDialog {
    Q_OBJECT
public:
    // Results besides Accepted (recover the checked ones) and Rejected (later).
    static constexpr int Discard = 2;
    CRecoveryDlg(const std::vector<OrphanJournal>& journals, QWidget* parent = nullptr);
    // The checked entries, by index.
    std::vector<int> checked() const;
    QListWidget* list() const { return list_; }
    // One line of the list: the file (or the new document's title), its number of changes, the last one's time.
    static QString entryText(const OrphanJournal& j);

private:
    QListWidget* list_ = nullptr;
};

// How recovery reaches the documents (the application's open and new).
struct RecoveryHost {
    std::function<CRowvexDoc*(const QString& path)> openFile;
    std::function<CRowvexDoc*()> newDocument;
};

// Offers what findOrphanJournals finds (nothing shown when none); returns
// the documents recovered.
int offerRecovery(const RecoveryHost& host);
// Recovers one journal (its file then deleted); false when nothing could be.
CRowvexDoc* recoverJournal(const RecoveryHost& host, OrphanJournal& j);
