#include "app/SingleInstance.h"

#include "app/Platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

namespace {

// The program's identifier; with the user key it makes the socket's name.
constexpr char ProgramIdentifier[] = "tabrix-BC8A0009-";
constexpr int HeaderBytes = 4;

// What one connection has delivered so far.
class Inbox : public QObject {
public:
    explicit Inbox(QObject* parent) : QObject(parent) {}
    QByteArray bytes;
    qint64 bodyLength = -1; // known once the header is in
    bool done = false;
};

// The text of a message body, or a null string when it is not one we accept:
// invalid UTF-8, empty, a NUL inside, or not an absolute path (the sender
// makes paths absolute because this instance has another working folder).
QString decodeBody(QByteArrayView body)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError() || text.isEmpty() || text.contains(QChar(u'\0')) || !QDir::isAbsolutePath(text))
        return QString();
    return text;
}

void drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

namespace SingleInstance {

QString socketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (Platform::isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/tabrix-") + Platform::userKey();
    return Platform::makePrivateFolder(own) ? own : QString();
}

QString serverName()
{
    const QString name = QString::fromLatin1(ProgramIdentifier) + Platform::userKey();
#if defined(Q_OS_WIN)
    // A named pipe; the server's user-only access option guards it.
    return name;
#else
    // A full path keeps the socket out of the abstract namespace, which has
    // no permissions at all.
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + name;
#endif
}

QByteArray encode(const QString& text)
{
    const QByteArray body = text.toUtf8();
    if (body.isEmpty() || body.size() > MaxMessageBytes)
        return QByteArray();
    QByteArray message(HeaderBytes, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

std::unique_ptr<QLockFile> lockStartUp(int timeoutMs)
{
    const QString folder = socketFolder();
    if (folder.isEmpty())
        return nullptr;
    // A lock left by a crashed start is taken over: QLockFile sees that its
    // process is gone.
    auto lock = std::make_unique<QLockFile>(folder + u'/' + QString::fromLatin1(ProgramIdentifier)
                                            + Platform::userKey() + QStringLiteral(".lock"));
    if (!lock->tryLock(timeoutMs))
        return nullptr;
    return lock;
}

} // namespace SingleInstance

SingleInstanceServer::SingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceServer::acceptConnections);
}

SingleInstanceServer::~SingleInstanceServer()
{
    server_->close();
}

bool SingleInstanceServer::listen()
{
    return listen(SingleInstance::serverName());
}

bool SingleInstanceServer::listen(const QString& name)
{
    if (name.isEmpty())
        return false;
    server_->close();
    // Listening with access options replaces whatever is at the name, so an
    // instance that still answers there must be asked first; only a socket
    // nobody answers on (left by a crash) may be removed.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    return server_->listen(name);
}

bool SingleInstanceServer::isListening() const
{
    return server_->isListening();
}

QString SingleInstanceServer::fullServerName() const
{
    return server_->fullServerName();
}

void SingleInstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (open_ >= SingleInstance::MaxOpenConnections || !Platform::peerIsCurrentUser(socket->socketDescriptor())) {
            drop(socket);
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        serve(socket);
    }
}

void SingleInstanceServer::serve(QLocalSocket* socket)
{
    auto* inbox = new Inbox(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A sender that stalls must not hold a connection for ever.
    QTimer::singleShot(timeoutMs_, socket, [socket] { drop(socket); });

    auto read = [this, socket, inbox] {
        while (!inbox->done) {
            // Never read past the message: nothing unbounded is buffered.
            const qint64 wanted = HeaderBytes + std::max<qint64>(inbox->bodyLength, 0);
            const qint64 missing = wanted - inbox->bytes.size();
            if (missing > 0) {
                const QByteArray chunk = socket->read(missing);
                inbox->bytes += chunk;
                if (chunk.size() < missing)
                    return;
            }
            if (inbox->bodyLength < 0) {
                const quint32 length = qFromBigEndian<quint32>(inbox->bytes.constData());
                if (length == 0 || length > quint32(SingleInstance::MaxMessageBytes)) {
                    inbox->done = true;
                    drop(socket);
                    return;
                }
                inbox->bodyLength = length;
                continue;
            }
            inbox->done = true;
            const QString text = decodeBody(QByteArrayView(inbox->bytes).sliced(HeaderBytes));
            if (text.isNull()) {
                drop(socket);
                return;
            }
            // The answer goes out now, before the open is even queued: a long
            // load must not keep the sender waiting until it gives up.
            socket->write(&SingleInstance::Acknowledgement, 1);
            socket->flush();
            socket->disconnectFromServer();
            emit commandLineReceived(text);
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    read();
}

bool handOver(const QString& commandLine, int timeoutMs)
{
    const QByteArray message = SingleInstance::encode(commandLine);
    if (message.isEmpty())
        return false;
    const QString name = SingleInstance::serverName();
    if (name.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Nobody else can reach the folder; this covers a system where it is
    // less private than it looked.
    if (!Platform::peerIsCurrentUser(socket.socketDescriptor()))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    if (socket.bytesToWrite() > 0)
        return false;
    // Only the answer tells that the running instance has the text: it drops
    // connections unread when too many are open at once, and one that hangs
    // never reads. Without the answer this start opens the file itself.
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == SingleInstance::Acknowledgement;
}
