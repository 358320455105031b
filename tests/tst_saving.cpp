// Saving a view's table: the header line with and without metadata, display
// and list order, quoting, byte-exact round trips, and failed saves that must
// leave the old file as it was.

#include "support/ScriptedUi.h"
#include "support/TableFixture.h"
#include "support/TestFiles.h"

#include "base/FrameSettings.h"
#include "document/CRowvexDoc.h"
#include "table/CRowvexHeader.h"
#include "table/CRowvexView.h"
#include "table/RecordModel.h"
#include "table/LoadResult.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A device that takes the first `limit` bytes and then fails like a full disk.
class FailingDevice : public QIODevice {
public:
    // The device opens itself, so a test can hand it straight to writeFile(). A limit of 0 makes
    // the very first write fail.
    explicit FailingDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
    QByteArray written;
    int writesAfterFailure = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Stores what still fits and reports the short count. With a limit of 10 and 8 bytes already
    // written, a 5-byte write stores 2, returns 2 and marks the device as failed; a further call
    // returns -1 and is counted in writesAfterFailure.
    qint64 writeData(const char* data, qint64 len) override
    {
        if (failed_)
            ++writesAfterFailure;
        const qint64 room = limit_ - written.size();
        // A write that ends exactly on the limit succeeds, so the failure shows only on the
        // following call. That first refused call is not counted, because failed_ was still false
        // on entry.
        if (room <= 0) {
            failed_ = true;
            return -1;
        }
        const qint64 n = std::min(room, len);
        written.append(data, n);
        if (n < len)
            failed_ = true;
        return n;
    }

private:
    qint64 limit_;
    bool failed_ = false;
};

// A real save file in the real folder whose writes stop after `limit` bytes
// with the error a full disk gives.
class FullDiskSaveFile : public QSaveFile {
public:
    FullDiskSaveFile(const QString& name, qint64 limit) : QSaveFile(name), limit_(limit) {}

protected:
    // With a limit above 0 the first bytes go through to the real QSaveFile, so a partly written
    // file exists on disk when the failure comes.
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 room = limit_ - passed_;
        if (room >= len) {
            passed_ += len;
            return QSaveFile::writeData(data, len);
        }
        if (room > 0) {
            // The base class sees only a write that worked, so the save has to notice the short
            // count itself. A commit made without looking would put a cut-off file in place.
            passed_ += QSaveFile::writeData(data, room);
        }
        // Set after the base call so that this is the text left in errorString();
        // failedSaveKeepsOldFile() looks for it in the message shown.
        setErrorString(QString::fromLocal8Bit(std::strerror(ENOSPC)));
        return room > 0 ? room : -1;
    }

private:
    qint64 limit_;
    qint64 passed_ = 0;
};

} // namespace

class TestSaving : public QObject {
    Q_OBJECT

private:
    ScriptedUi* ui = nullptr;

    // writeFile() returns 0 on success. QVERIFY cannot be used in a function that returns a value,
    // so a failure only warns here and the caller compares whatever was written so far.
    static QByteArray saved(CRowvexView& v)
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        if (v.writeFile(b) != 0)
            qWarning("writeFile failed");
        return b.data();
    }

    static QString write(const QString& path, const QByteArray& bytes)
    {
        return testfiles::writeBytes(path, bytes);
    }

    static QByteArray read(const QString& path)
    {
        return testfiles::readBytes(path);
    }

private slots:
    void initTestCase() { testfiles::isolateSettings(); }
    // Qt calls init() before each data row too. The settings are shared, so a quote character or
    // saveWidth set by one test would otherwise carry over into the next.
    void init()
    {
        ui = new ScriptedUi;
        FrameSettings::current() = FrameSettings();
    }
    void cleanup()
    {
        delete ui;
        ui = nullptr;
    }

    void headerLine_data()
    {
        QTest::addColumn<int>("saveWidth");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("SaveWidth off") << 0 << QByteArray("A;B;C\r\n");
        // Title, width, key rank counted from 1, then key type. A is the first key, of type 3, and
        // carries the minus of the reversed order; C is the second, of type 4; B is no key and has
        // just its width.
        QTest::newRow("SaveWidth on") << 1 << QByteArray("A:100:1:-3;B:80;C:90:2:4\r\n");
    }

    void headerLine()
    {
        QFETCH(int, saveWidth);
        QFETCH(QByteArray, header);
        FrameSettings::current().saveWidth = saveWidth;
        CRowvexView view;
        TableFixture::fill(view, {"A", "B", "C"}, {{"1", "2", "3"}});
        view.setColumnWidthAt(0, 100);
        view.setColumnWidthAt(1, 80);
        view.setColumnWidthAt(2, 90);
        SortKeys keys;
        keys.column[0] = 0;
        keys.type[0] = 3;
        keys.reversed = true;
        keys.column[1] = 2;
        keys.type[1] = 4;
        view.setSortKeys(keys);
        QCOMPARE(saved(view), header + "1;2;3\r\n");
    }

    void displayOrder()
    {
        // The dragged column comes first in the header and in every line;
        // rows go in list order.
        CRowvexView view;
        TableFixture::fill(view, {"A", "B"}, {{"a1", "b1"}, {"a2", "b2"}});
        // Only the place on screen changes: logical column 1 goes from visual position 1 to 0.
        view.header()->moveSection(1, 0);
        QCOMPARE(saved(view), QByteArray("B;A\r\nb1;a1\r\nb2;a2\r\n"));
    }

    void quoting_data()
    {
        QTest::addColumn<char>("quote");
        QTest::addColumn<QByteArray>("expected");
        // Titles are quoted as fields are; without a quote character as they are.
        QTest::newRow("quote set") << '\'' << QByteArray("'T;it''s';x;y\r\n'a;b';'say ''hi''';plain\r\n");
        // char(0) turns quoting off. The semicolon inside the first title then goes out bare, so
        // the header has three separators for three columns.
        QTest::newRow("no quote") << char(0) << QByteArray("T;it's;x;y\r\na;b;say 'hi';plain\r\n");
    }

    void quoting()
    {
        QFETCH(char, quote);
        QFETCH(QByteArray, expected);
        FrameSettings::current().delimiters.quote = quote;
        CRowvexView view;
        TableFixture::fill(view, {"T;it's", "x", "y"}, {{"a;b", "say 'hi'", "plain"}});
        QCOMPARE(saved(view), expected);
    }

    void headerOnlyAndLongTitles()
    {
        CRowvexView view;
        const std::string t254(254, 'a');
        const std::string t300(300, 'b');
        TableFixture::fill(view, {t254, t300}, {});
        QCOMPARE(saved(view), QByteArray::fromStdString(t254 + ";" + t300 + "\r\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<char>("quote");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("saveWidth");
        // Three fields mixing valid UTF-8 with bytes that are not, such as a lone E9, FF FE 80 and
        // the surrogate form ED A0 80. Decoding to QString and back would replace those, so the
        // test passes only if loading and saving keep the raw bytes.
        const QByteArray high = "\xC3\xA9t\xE9;\xFF\xFE\x80;\xF0\x9F\x98\x80 \xED\xA0\x80";
        QTest::newRow("plain") << char(0)
                               << QByteArray("Name;City;Sum\r\nSmith;Rome;12.5\r\n ;  ;x\r\n;;\r\n") + high + "\r\n" << false;
        QTest::newRow("quoted") << '"'
                                << QByteArray("Name;City;Sum\r\n\"a;b\";\"say \"\"hi\"\"\";x\r\n;;\r\n") + high
                + "\r\n" << false;
        QTest::newRow("header only") << char(0) << QByteArray("A;B\r\n") << false;
        // Covers both directions of the metadata: loading has to take widths and keys from the
        // header for saving to write them again.
        QTest::newRow("widths and keys") << char(0)
                                         << QByteArray("A:100:1:-3;B:80;C:90:2:4\r\nx;y;z\r\n") << true;
        const QByteArray sample = qgetenv("TABRIX_SAMPLE");
        if (!sample.isEmpty()) {
            QFile f(QString::fromLocal8Bit(sample));
            if (f.open(QIODevice::ReadOnly))
                QTest::newRow("bundled sample") << char(0) << f.readAll() << true; // it stores widths
        }
    }

    void roundTrip()
    {
        QFETCH(char, quote);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, saveWidth);
        FrameSettings::current().delimiters.quote = quote;
        FrameSettings::current().saveWidth = saveWidth ? 1 : 0;
        QTemporaryDir dir;
        const QString path = write(dir.filePath(QStringLiteral("r.csv")), bytes);
        CRowvexView view;
        // Declared after the view, so the document is destroyed first, while the view attached to
        // it still exists.
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        QCOMPARE(view.loadFile(path), LoadResult::Loaded);
        QVERIFY(ui->messages.isEmpty());
        view.setModified(true);
        QVERIFY(doc.doSave(path));
        FrameSettings::current().saveWidth = 0;
        QCOMPARE(read(path), bytes);
        // Hidden files are listed too, so a leftover temporary file would show even under a name
        // that begins with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.csv"});
    }

    void failingDevice_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("in the header") << qint64(0);
        QTest::newRow("mid records") << qint64(1536 * 1024);
        QTest::newRow("last block") << qint64(3 * 1024 * 1024);
    }

    void failingDevice()
    {
        // Writing stops at the first failed write and the failure is reported
        // to the caller.
        QFETCH(qint64, limit);
        CRowvexView view;
        // Each record takes 50 + 1 + 40 + 2 = 93 bytes. With the 5-byte header the table comes to
        // 3,720,005 bytes, so all three limits fall short of it.
        std::vector<std::vector<std::string>> rows(40000, {std::string(50, 'x'), std::string(40, 'y')});
        TableFixture::fill(view, {"A", "B"}, rows);
        FailingDevice device(limit);
        QVERIFY(view.writeFile(device) < 0);
        QCOMPARE(device.written.size(), limit);
        QCOMPARE(device.writesAfterFailure, 0);
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("nothing written") << qint64(0);
        QTest::newRow("part-way") << qint64(1536 * 1024);
        // The records alone are 3,720,000 bytes and the header adds 5, so this limit cuts off the
        // last 6 bytes. A failure at the very end must count like one at the start.
        QTest::newRow("all but the end") << qint64(40000 * 93 - 1);
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.csv"));
        const QByteArray old = "A;B\r\nold;content\r\n";
        write(path, old);
        CRowvexView view;
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        std::vector<std::vector<std::string>> rows(40000, {std::string(50, 'x'), std::string(40, 'y')});
        TableFixture::fill(view, {"A", "B"}, rows);
        view.setModified(true);

        FullDiskSaveFile file(path, limit);
        QVERIFY(!doc.doSave(file));
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->messages[0].text, path + QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QCOMPARE(ui->messages[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(read(path), old);
        // The save file object is still alive here, so its destructor cannot have tidied up:
        // doSave() itself must have removed the temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"keep.csv"});
        QVERIFY(doc.isModified());
    }

    void ownerAndGroupKept()
    {
        // A file of another user in a shared group folder stays that user's
        // and the group's after a save, with its mode.
#ifndef Q_OS_UNIX
        QSKIP("owners and groups are a Unix matter");
#else
        QTemporaryDir dir;
        const QString path = write(dir.filePath(QStringLiteral("shared.csv")), "A\r\nold\r\n");
        const QByteArray name = QFile::encodeName(path);
        // An id of -1 tells chown() to leave that id alone, so without root only the group is
        // changed.
        uid_t uid = uid_t(-1);
        gid_t gid = gid_t(-1);
        if (::geteuid() == 0) {
            uid = 65534;
            gid = 65534;
        } else {
            // Without privileges only the group can change, to another of ours.
            gid_t groups[256];
            // getgroups() returns -1 on failure; the loop then does nothing and the test is
            // skipped. With several other groups the last one is taken.
            const int n = ::getgroups(256, groups);
            for (int i = 0; i < n; ++i)
                if (groups[i] != ::getegid())
                    gid = groups[i];
            if (gid == gid_t(-1))
                QSKIP("this user belongs to no second group");
        }
        // A newly created file gets its owner and group from the process or folder, so a save that
        // swaps in a new file must carry the old ids over. The comparison below only tells
        // something if an id differs from what a new file would get.
        QVERIFY(::chown(name.constData(), uid, gid) == 0);
        QVERIFY(::chmod(name.constData(), 0660) == 0);
        struct stat before {};
        QVERIFY(::stat(name.constData(), &before) == 0);

        CRowvexView view;
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        TableFixture::fill(view, {"A"}, {{"new"}});
        view.setModified(true);
        QVERIFY(doc.doSave(path));
        QCOMPARE(read(path), QByteArray("A\r\nnew\r\n"));
        struct stat after {};
        QVERIFY(::stat(name.constData(), &after) == 0);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode & 07777, mode_t(0660));
        QVERIFY(ui->messages.isEmpty());
#endif
    }

    void readOnlyFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.csv"));
        const QByteArray old = "A\r\nold\r\n";
        write(path, old);
        // Only the folder loses write permission; the file itself stays writable. A save that fell
        // back to overwriting the file directly would succeed, and the test demands that it fails
        // instead.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            QFile probe(dir.filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("running as root: a read-only folder still takes new files");
            }
        }
        CRowvexView view;
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        TableFixture::fill(view, {"A"}, {{"new"}});
        view.setModified(true);
        QVERIFY(!doc.doSave(path));
        // Given back before the checks below, which return at once when they fail: QTemporaryDir
        // needs write permission to delete what is in the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.startsWith(path + QStringLiteral("\n\n")));
        // The 2 stands for the two line breaks after the path. Some reason must follow them, but
        // its wording is left open.
        QVERIFY(ui->messages[0].text.size() > path.size() + 2);
        QCOMPARE(read(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"keep.csv"});
        QVERIFY(doc.isModified());
    }

    void missingFolder()
    {
        // Works as root too: the target folder does not exist.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        CRowvexView view;
        CRowvexDoc doc;
        doc.attach(nullptr, &view);
        TableFixture::fill(view, {"A"}, {{"new"}});
        view.setModified(true);
        QVERIFY(!doc.doSave(path));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->messages[0].text.startsWith(path + QStringLiteral("\n\n")));
        QVERIFY(doc.isModified());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestSaving)
#include "tst_saving.moc"
