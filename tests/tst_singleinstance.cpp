// The single-instance hand-over: where the socket lives and who may reach
// it, what the running instance does with good and bad messages, a stale
// socket, and the real program as a second instance.

#include "app/CMainFrame.h"
#include "app/CRowvexApp.h"
#include "app/OpenFailureList.h"
#include "app/Platform.h"
#include "app/SingleInstance.h"
#include "document/CDocManager.h"
#include "document/CRowvexDoc.h"
#include "support/ScriptedUi.h"
#include "support/TestFiles.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>
#include <vector>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QSettings store()
{
    return QSettings(QStringLiteral("Vandrel"), QStringLiteral("Tabrix"));
}

QString clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct stat statOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

QByteArray header(quint32 length)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(length, h.data());
    return h;
}

QByteArray frame(const QByteArray& body)
{
    return header(quint32(body.size())) + body;
}

// Leaves a socket file behind with nobody listening, as a crash does.
bool makeStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (p.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

// A raw client that sends whatever bytes it is given.
class RawClient {
public:
    explicit RawClient(const QString& name) { socket.connectToServer(name); }
    bool send(const QByteArray& bytes)
    {
        if (!socket.waitForConnected(2000))
            return false;
        socket.write(bytes);
        socket.flush();
        return true;
    }
    QLocalSocket socket;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config;
    QTemporaryDir runtime;
    QTemporaryDir files;
    QByteArray savedRuntime;
    QByteArray savedTmp;

    QString write(const QString& name)
    {
        const QString path = files.filePath(name);
        return testfiles::writeBytes(path, "name;count\r\nx;1\r\n");
    }

    QProcess* secondInstance(const QStringList& arguments)
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(files.path());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(TABRIX_EXE), arguments);
        return p;
    }

    static void stop(QProcess* p)
    {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
        delete p;
    }

private slots:
    void initTestCase();
    void cleanup();

    void socketIsPrivateAndOnDisk();
    void privateFolder_data();
    void privateFolder();
    void untrustedFoldersRefused();
    void encodeLimits();
    void goodMessageAnswered();
    void badMessagesIgnored_data();
    void badMessagesIgnored();
    void secondServerLeavesTheName();
    void staleSocketReplaced();

    void secondProcessHandsOver();
    void unansweredHandOverFails();
    void droppedHandOverOpensItself();
    void handOverWaitsForModalDialog();
    void handOverFailuresShareOneBox();
    void simultaneousStartsMeetInOne();
    void singletonOffStartsItsOwn();
    void secondStartWithoutFileRuns();
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(config.isValid() && runtime.isValid() && files.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    if (!store().fileName().startsWith(config.path()))
        QFAIL("the settings would not go to the test's own folder");
    QVERIFY(Platform::isPrivateFolder(runtime.path()));
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTmp = qgetenv("TMPDIR");
}

void TestSingleInstance::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    store().clear();
}

void TestSingleInstance::socketIsPrivateAndOnDisk()
{
    const QString folder = SingleInstance::socketFolder();
    QCOMPARE(folder, runtime.path());
    const QString name = SingleInstance::serverName();
    QVERIFY(name.startsWith(folder + u'/'));
    QVERIFY(QFileInfo(name).fileName().startsWith(QStringLiteral("tabrix-BC8A0009-") + Platform::userKey()));
    {
        SingleInstanceServer server;
        QVERIFY(server.listen());
        QCOMPARE(server.fullServerName(), name);

        const struct stat dir = statOf(folder);
        QVERIFY(S_ISDIR(dir.st_mode));
        QCOMPARE(dir.st_uid, ::geteuid());
        QCOMPARE(dir.st_mode & 0777, mode_t(0700));
        // A socket file on disk: the abstract namespace has no file and no permissions.
        const struct stat socket = statOf(name);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QCOMPARE(socket.st_mode & 077, mode_t(0));

        // Nothing answers under the name in the abstract namespace.
        for (const QString& abstractName : {name, QFileInfo(name).fileName()}) {
            QLocalSocket probe;
            probe.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
            probe.connectToServer(abstractName);
            QVERIFY2(!probe.waitForConnected(500), qPrintable(abstractName));
        }
        // The same probe finds the real one by its path.
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(500));
    }
    QVERIFY(!QFileInfo::exists(name));
}

void TestSingleInstance::privateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<bool>("made");

    QTest::newRow("0700 folder") << "dir" << 0700 << true << true;
    QTest::newRow("0755 folder") << "dir" << 0755 << false << false;
    QTest::newRow("0770 folder") << "dir" << 0770 << false << false;
    QTest::newRow("0701 folder") << "dir" << 0701 << false << false;
    QTest::newRow("0600 folder") << "dir" << 0600 << false << false;
    QTest::newRow("link to a 0700 folder") << "link" << 0700 << false << false;
    QTest::newRow("a file") << "file" << 0600 << false << false;
    QTest::newRow("nothing there") << "none" << 0 << false << true;
}

void TestSingleInstance::privateFolder()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, isPrivate);
    QFETCH(bool, made);

    QTemporaryDir base;
    const QString path = base.filePath(QStringLiteral("place"));
    const QByteArray p = QFile::encodeName(path);
    if (kind == u"dir") {
        QCOMPARE(::mkdir(p.constData(), 0700), 0);
        QCOMPARE(::chmod(p.constData(), mode_t(mode)), 0);
    } else if (kind == u"link") {
        const QString target = base.filePath(QStringLiteral("target"));
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(Platform::isPrivateFolder(path), isPrivate);
    QCOMPARE(Platform::makePrivateFolder(path), made);
    if (kind == u"dir")
        // Refused, and left as it was: it is not ours to repair.
        QCOMPARE(int(statOf(path).st_mode & 0777), mode);
    if (made)
        QCOMPARE(statOf(path).st_mode & 0777, mode_t(0700));
}

void TestSingleInstance::untrustedFoldersRefused()
{
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));

    // A runtime folder others may enter: the socket goes to a private one.
    const QString open = tmp.filePath(QStringLiteral("open-runtime"));
    QVERIFY(QDir().mkdir(open));
    QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7755)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    const QString chosen = SingleInstance::socketFolder();
    QVERIFY2(Platform::isPrivateFolder(chosen), qPrintable(chosen));

    // No runtime folder can be had and the fallback was put there by
    // someone else's hand (here: open to all): no name, no hand-over.
    QTemporaryDir tmp2;
    qputenv("TMPDIR", QFile::encodeName(tmp2.path()));
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    // Block the toolkit's own fallback folder with a file.
    for (const QString& entry : {QStringLiteral("runtime-") + qEnvironmentVariable("USER"),
                                 QStringLiteral("runtime-root")}) {
        QFile f(tmp2.filePath(entry));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString fallback = tmp2.filePath(QStringLiteral("tabrix-") + Platform::userKey());
    QVERIFY(QDir().mkdir(fallback));
    QVERIFY(QFile::setPermissions(fallback, QFileDevice::Permissions(0x7777)));
    if (!SingleInstance::socketFolder().isEmpty() && SingleInstance::socketFolder() != fallback)
        QSKIP("the toolkit found a private runtime folder of its own");
    QCOMPARE(SingleInstance::socketFolder(), QString());
    QCOMPARE(SingleInstance::serverName(), QString());
    SingleInstanceServer server;
    QVERIFY(!server.listen());
    QVERIFY(!handOver(QStringLiteral("/tmp/x.csv")));
}

void TestSingleInstance::encodeLimits()
{
    QVERIFY(SingleInstance::encode(QString()).isEmpty());
    const QString longest(SingleInstance::MaxMessageBytes, u'a');
    QCOMPARE(SingleInstance::encode(longest).size(), 4 + SingleInstance::MaxMessageBytes);
    QVERIFY(SingleInstance::encode(longest + u'a').isEmpty());
    // The limit counts bytes, not characters.
    QVERIFY(SingleInstance::encode(QString(SingleInstance::MaxMessageBytes / 2 + 1, QChar(0x44F))).isEmpty());
    QCOMPARE(SingleInstance::encode(QStringLiteral("/я")), frame("/\xD1\x8F"));
    QVERIFY(!handOver(longest + u'a'));
}

void TestSingleInstance::goodMessageAnswered()
{
    SingleInstanceServer server;
    QVERIFY(server.listen());
    QSignalSpy received(&server, &SingleInstanceServer::commandLineReceived);
    const QString path = QStringLiteral("/home/кто-то/таблица 1.csv");

    RawClient client(server.fullServerName());
    QVERIFY(client.send(SingleInstance::encode(path)));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), path);
    QTRY_VERIFY(client.socket.bytesAvailable() > 0 || client.socket.state() != QLocalSocket::ConnectedState);
    QCOMPARE(client.socket.readAll(), QByteArray(1, SingleInstance::Acknowledgement));
    QTRY_COMPARE(client.socket.state(), QLocalSocket::UnconnectedState);
}

void TestSingleInstance::badMessagesIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepOpen");

    QTest::newRow("garbage") << QByteArray("\xde\xad\xbe\xef not a message at all") << false;
    QTest::newRow("overlong") << header(SingleInstance::MaxMessageBytes + 1)
            + QByteArray(SingleInstance::MaxMessageBytes + 1, '/') << false;
    QTest::newRow("overlong, header only, open") << header(0xFFFFFFFFu) << true;
    QTest::newRow("zero length") << header(0) << false;
    QTest::newRow("invalid UTF-8") << frame("/tmp/\xff\xfe.csv") << false;
    QTest::newRow("overlong UTF-8 slash") << frame("\xc0\xaftmp/x.csv") << false;
    QTest::newRow("lone surrogate") << frame("/tmp/\xed\xa0\x80.csv") << false;
    QTest::newRow("relative path") << frame("x.csv") << false;
    QTest::newRow("NUL inside") << frame(QByteArray("/tmp/a\0b.csv", 12)) << false;
    QTest::newRow("truncated body") << header(100) + QByteArray("/tmp/") << false;
    QTest::newRow("truncated body, open") << header(100) + QByteArray("/tmp/") << true;
    QTest::newRow("half a header") << QByteArray("\0\0", 2) << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("nothing, open") << QByteArray() << true;
}

void TestSingleInstance::badMessagesIgnored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepOpen);

    SingleInstanceServer server;
    server.setConnectionTimeout(500);
    QVERIFY(server.listen());
    QSignalSpy received(&server, &SingleInstanceServer::commandLineReceived);

    RawClient bad(server.fullServerName());
    QVERIFY(bad.send(bytes));
    if (!keepOpen)
        bad.socket.disconnectFromServer();

    // While the bad one is still being dealt with, a good one gets through.
    RawClient good(server.fullServerName());
    QVERIFY(good.send(SingleInstance::encode(QStringLiteral("/tmp/good.csv"))));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toString(), QStringLiteral("/tmp/good.csv"));
    QTRY_VERIFY(good.socket.bytesAvailable() > 0 || good.socket.state() != QLocalSocket::ConnectedState);
    QCOMPARE(good.socket.readAll(), QByteArray(1, SingleInstance::Acknowledgement));

    // The bad one is dropped unanswered (a silent one once its time is up).
    QTRY_COMPARE_WITH_TIMEOUT(bad.socket.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(bad.socket.readAll(), QByteArray());
    QCOMPARE(received.size(), 1);
    QVERIFY(server.isListening());
}

void TestSingleInstance::secondServerLeavesTheName()
{
    SingleInstanceServer first;
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstanceServer::commandLineReceived);
    {
        SingleInstanceServer second;
        QVERIFY(!second.listen());
        QVERIFY(!second.isListening());
    }
    QVERIFY(QFileInfo::exists(first.fullServerName()));
    RawClient client(first.fullServerName());
    QVERIFY(client.send(SingleInstance::encode(QStringLiteral("/tmp/still-mine.csv"))));
    QTRY_COMPARE(received.size(), 1);
}

void TestSingleInstance::staleSocketReplaced()
{
    const QString name = SingleInstance::serverName();
    QVERIFY(makeStaleSocket(name));
    QVERIFY(S_ISSOCK(statOf(name).st_mode));
    // Nobody answers there: a second start must not think it handed over.
    QVERIFY(!handOver(QStringLiteral("/tmp/x.csv"), 1000));

    SingleInstanceServer server;
    QVERIFY(server.listen());
    QSignalSpy received(&server, &SingleInstanceServer::commandLineReceived);
    RawClient client(name);
    QVERIFY(client.send(SingleInstance::encode(QStringLiteral("/tmp/after-crash.csv"))));
    QTRY_COMPARE(received.size(), 1);
}

void TestSingleInstance::secondProcessHandsOver()
{
    ScriptedUi ui;
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    const QString path = write(QStringLiteral("handed.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({}), CRowvexApp::StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    frame->showMinimized();

    // Relative to the second process's own working folder.
    QProcess* second = secondInstance({QStringLiteral("handed.csv")});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    stop(second);

    QTRY_COMPARE(frame->docManager()->documentCount(), 1);
    QCOMPARE(frame->activeDocument()->path(), clean(path));
    QVERIFY(!frame->isMinimized());
    QVERIFY(ui.messages.isEmpty());

    // The same file again: activated, not opened twice.
    second = secondInstance({path});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    stop(second);
    QTest::qWait(50);
    QCOMPARE(frame->docManager()->documentCount(), 1);

    // Several names: each opens in the running instance, in order.
    const QString other1 = write(QStringLiteral("other1.csv"));
    const QString other2 = write(QStringLiteral("other2.csv"));
    second = secondInstance({QStringLiteral("other1.csv"), other2});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    stop(second);
    QTRY_COMPARE(frame->docManager()->documentCount(), 3);
    QCOMPARE(frame->activeDocument()->path(), clean(other2));
    QVERIFY(frame->docManager()->findByPath(clean(other1)));
    QVERIFY(ui.messages.isEmpty());

    // A name that does not open: the running instance says so; the second still ends.
    second = secondInstance({QStringLiteral("-no-such.csv")});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    stop(second);
    QTRY_COMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages.first().text.startsWith(clean(files.filePath(QStringLiteral("-no-such.csv")))));
    QCOMPARE(frame->docManager()->documentCount(), 3);
}

void TestSingleInstance::unansweredHandOverFails()
{
    // Something listens under the name but never reads: the text is not
    // taken, whatever the socket buffered.
    QLocalServer silent;
    const QString name = SingleInstance::serverName();
    QLocalServer::removeServer(name);
    QVERIFY(silent.listen(name));
    QVERIFY(!handOver(clean(write(QStringLiteral("unread.csv"))), 500));
}

void TestSingleInstance::droppedHandOverOpensItself()
{
    // The running instance has as many connections open as it serves at
    // once and drops the next unread: the second start must not report
    // success and end, it opens the file in a window of its own.
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    SingleInstanceServer server;
    server.setConnectionTimeout(60000);
    QVERIFY(server.listen());
    QSignalSpy received(&server, &SingleInstanceServer::commandLineReceived);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < SingleInstance::MaxOpenConnections; ++i) {
        idle.push_back(std::make_unique<RawClient>(server.fullServerName()));
        QVERIFY(idle.back()->socket.waitForConnected(2000));
    }
    QTest::qWait(100);

    QProcess* p = secondInstance({write(QStringLiteral("dropped.csv"))});
    // Past the hand-over's time the process still runs: it is an instance now.
    QVERIFY(!p->waitForFinished(6000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0);
    QVERIFY2(p->state() == QProcess::Running, "the second start ended instead of opening the file");
    QCOMPARE(received.size(), 0);
    stop(p);
}

void TestSingleInstance::handOverWaitsForModalDialog()
{
    ScriptedUi ui;
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    const QString first = write(QStringLiteral("first.csv"));
    const QString second = write(QStringLiteral("second.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({}), CRowvexApp::StartResult::Run);
    CMainFrame* frame = app.mainFrame();

    // A dialog running (as a message box does while an earlier open fails):
    // the handed-over files wait for it instead of opening inside its loop.
    QDialog dialog(frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    for (const QString& path : {first, second}) {
        QProcess* p = secondInstance({path});
        QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 30000);
        QCOMPARE(p->exitCode(), 0);
        stop(p);
    }
    QTest::qWait(300);
    QCOMPARE(frame->docManager()->documentCount(), 0);

    dialog.close();
    QTRY_COMPARE(frame->docManager()->documentCount(), 2);
    // In the order they came: the last one is active.
    QCOMPARE(frame->activeDocument()->path(), clean(second));
    QCOMPARE(frame->documentButtonIds().size(), 2);
    QVERIFY(ui.messages.isEmpty());
}

void TestSingleInstance::handOverFailuresShareOneBox()
{
    ScriptedUi ui;
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    CRowvexApp app;
    QCOMPARE(app.startUp({}), CRowvexApp::StartResult::Run);
    CMainFrame* frame = app.mainFrame();
    const QString server = SingleInstance::serverName();

    // One start at a time, as the start-up lock makes them take turns.
    auto handOverOne = [&server](const QString& path) {
        RawClient client(server);
        if (!client.send(SingleInstance::encode(path)))
            return false;
        return QTest::qWaitFor([&client] { return client.socket.bytesAvailable() > 0; }, 5000);
    };
    auto missing = [this](int i) { return files.filePath(QStringLiteral("gone/%1.csv").arg(i)); };
    const int total = OpenFailureList::MaxListed + 16;
    const QString good1 = write(QStringLiteral("good1.csv"));
    const QString good2 = write(QStringLiteral("good2.csv"));

    // While the box for the first missing file is shown, 79 more missing
    // names and two that open come in.
    bool delivered = true;
    ui.queueWhileShown([&] {
        for (int i = 1; i < total; ++i) {
            delivered = handOverOne(missing(i)) && delivered;
            if (i == 10)
                delivered = handOverOne(good1) && delivered;
        }
        delivered = handOverOne(good2) && delivered;
        QTest::qWait(50);
    });
    QVERIFY(handOverOne(missing(0)));
    QTRY_COMPARE(frame->docManager()->documentCount(), 2);
    QVERIFY(delivered);
    QTest::qWait(300);

    // One box: the first 64 missing files in the order they came, how many
    // more, and the reason once.
    QCOMPARE(ui.messages.size(), 1);
    QStringList listed;
    for (int i = 0; i < OpenFailureList::MaxListed; ++i)
        listed.append(clean(missing(i)));
    QFile probe(missing(0));
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    QCOMPARE(ui.messages[0].text, listed.join(u'\n') + "\n\n" + probe.errorString()
                                      + "\n\nЕщё файлов, которые не удалось открыть: 16");
    QCOMPARE(ui.messages[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(ui.messages[0].icon, Ui::Warning);
    // The names that open were kept, in the order they came.
    QCOMPARE(frame->activeDocument()->path(), clean(good2));

    // Later, a single one reads as every open failure does.
    QVERIFY(handOverOne(missing(0)));
    QTRY_COMPARE(ui.messages.size(), 2);
    QCOMPARE(ui.messages[1].text, clean(missing(0)) + "\n\n" + probe.errorString());
}

void TestSingleInstance::simultaneousStartsMeetInOne()
{
    // A file manager opening three files starts three processes at once;
    // with nothing running yet, one becomes the instance and takes the others.
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    store().sync();
    QStringList paths;
    QList<QProcess*> starts;
    for (const char* name : {"one.csv", "two.csv", "three.csv"})
        paths.append(clean(write(QString::fromLatin1(name))));
    for (const QString& path : paths)
        starts.append(secondInstance({path}));

    auto finished = [&starts] {
        return std::count_if(starts.begin(), starts.end(),
                             [](QProcess* p) { return p->state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(finished(), 2, 30000);
    QTest::qWait(300);
    QCOMPARE(finished(), 2);
    for (QProcess* p : starts)
        if (p->state() == QProcess::NotRunning)
            QCOMPARE(p->exitCode(), 0);

    // The one left opened all three: its recent-file list names them.
    auto recent = [] {
        QStringList files;
        for (int i = 1; i <= 3; ++i)
            files.append(store().value(QStringLiteral("Recent File List/File%1").arg(i)).toString());
        files.sort();
        return files;
    };
    QStringList expected = paths;
    expected.sort();
    QTRY_COMPARE_WITH_TIMEOUT(recent(), expected, 30000);
    for (QProcess* p : starts)
        stop(p);
}

void TestSingleInstance::singletonOffStartsItsOwn()
{
    ScriptedUi ui;
    const QString path = write(QStringLiteral("own.csv"));
    CRowvexApp app;
    QCOMPARE(app.startUp({}), CRowvexApp::StartResult::Run);

    QProcess* second = secondInstance({path});
    // The second instance opened the file itself: its recent-file list says so.
    QTRY_COMPARE_WITH_TIMEOUT(store().value(QStringLiteral("Recent File List/File1")).toString(), clean(path),
                              30000);
    QCOMPARE(second->state(), QProcess::Running);
    QCoreApplication::processEvents();
    QCOMPARE(app.mainFrame()->docManager()->documentCount(), 0);
    stop(second);
}

void TestSingleInstance::secondStartWithoutFileRuns()
{
    ScriptedUi ui;
    store().setValue(QStringLiteral("Settings/Singleton"), 1);
    CRowvexApp app;
    QCOMPARE(app.startUp({}), CRowvexApp::StartResult::Run);

    QProcess* second = secondInstance({});
    QVERIFY(second->waitForStarted(10000));
    // Nothing to hand over: it keeps running as an instance of its own.
    // (A slow start can only make this pass early, never fail wrongly.)
    QTest::qWait(1500);
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(app.mainFrame()->docManager()->documentCount(), 0);
    stop(second);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
