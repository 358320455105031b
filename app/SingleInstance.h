#pragma once
// The hand-over between two running copies of the program: the first one
// listens on a local socket of its own user; a later start with a file name
// sends its command line there and ends.
//
// Wire format, one message per connection: a 4-byte big-endian length, then
// that many bytes of UTF-8 text (an absolute path). The receiver answers one
// byte once it has taken the text, and drops anything else unanswered.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

namespace SingleInstance {

// Longest text carried; anything longer is refused by both sides.
inline constexpr int MaxMessageBytes = 64 * 1024;
inline constexpr char Acknowledgement = 'K';
// Connections served at once; a flood beyond it is turned away at the door.
inline constexpr int MaxOpenConnections = 8;

// The user's private folder for the socket: the runtime folder when it is
// private, else a folder of our own under the temporary folder; empty when
// neither can be trusted (then there is no hand-over at all).
QString socketFolder();
// The full name the server listens on; empty without a private folder.
QString serverName();
// One message on the wire; empty when the text is empty or too long.
QByteArray encode(const QString& text);

// Start-ups take turns while this lock is held: from before the hand-over
// attempt until the new instance listens. Starts at the same moment (a file
// manager opening several files, one process each) then find the first one
// instead of each becoming an instance of its own. Null without a private
// folder or when the lock does not come within the time (the start goes on).
std::unique_ptr<QLockFile> lockStartUp(int timeoutMs = 10000);

} // namespace SingleInstance

class SingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Listens on SingleInstance::serverName(). False when another running
    // instance answers there (its name is left alone) or no private folder
    // exists. A socket left behind by a crashed instance is replaced.
    bool listen();
    bool listen(const QString& name);
    bool isListening() const;
    QString fullServerName() const;

    // How long a connection may take to deliver its message.
    void setConnectionTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    int connectionTimeout() const { return timeoutMs_; }

signals:
    // A well-formed message arrived (already acknowledged to the sender).
    void commandLineReceived(const QString& text);

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);

    QLocalServer* server_;
    int timeoutMs_ = 5000;
    int open_ = 0;
};

// Sends the command line (an absolute path) to a running instance. True only
// when one answered that it took the message within the time; false when none
// runs here or it did not answer (then this instance starts normally).
bool handOver(const QString& commandLine, int timeoutMs = 3000);
