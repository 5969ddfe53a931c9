/*
 * Lets one instance per user run and passes a later start's command line to it over a local
 * socket. The sender announces the number of parameters, then sends them one by one, waiting for a
 * one-byte answer after each message. The server takes one list at a time: FReceiving is the
 * socket whose list is under way, FRemaining counts what is still due, and ServeWaiting returns to
 * sockets that had to wait. Listen must run only with the instance lock held, since it removes any
 * existing socket file.
 */
#include "app/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <unistd.h>

namespace vk {

namespace {

constexpr char kStart = 'S';
constexpr char kParam = 'P';
constexpr char kTaken = 'K';
constexpr int kHeaderSize = 5;             // kind byte and 32-bit length or count
constexpr quint32 kMaxParameter = 1 << 20; // bytes; longer ones are no command line

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// The user id keeps the names of different users apart, which matters when the folder is the
// shared temporary one.
QString BaseName() {
    return QString("__VORKEEP_2__-%1").arg(getuid());
}

QByteArray Message(char kind, const QByteArray& payload, quint32 number) {
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << quint8(kind) << number;
    // Appended raw, as streaming a QByteArray would add a second length. The number goes out
    // big-endian: 'P' with "abc" is the bytes 50 00 00 00 03 61 62 63 in hex.
    message.append(payload);
    return message;
}

// Has no overall time limit: the server answers only after its handler has returned, which may
// take long. The one-second wait merely rechecks that the connection still stands.
bool WaitTaken(QLocalSocket& socket) {
    while (socket.bytesAvailable() < 1) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        socket.waitForReadyRead(1000);
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

bool SendMessage(QLocalSocket& socket, const QByteArray& message) {
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(5000))
            return false;
    return WaitTaken(socket);
}

} // namespace

QString InstanceSocketName() {
    return RuntimeFolder() + "/" + BaseName() + ".socket";
}

TInstanceLock::TInstanceLock() : FLock(std::make_unique<QLockFile>(RuntimeFolder() + "/" + BaseName() + ".lock")) {
    FLock->setStaleLockTime(0); // only a dead owner's lock is stale
}

bool TInstanceLock::TryLock() {
    return FLock->tryLock(0);
}

THandoffServer::THandoffServer(QObject* parent) : QObject(parent) {
    FServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&FServer, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several pending connections, so all are fetched.
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            FSockets.append(socket);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
        }
    });
}

THandoffServer::~THandoffServer() {
    // The server deletes the sockets after our members are gone: they must not call back.
    for (QLocalSocket* socket : FSockets)
        socket->disconnect(this);
}

bool THandoffServer::Listen() {
    // We hold the lock, so a socket file left behind belongs to a dead instance.
    QLocalServer::removeServer(InstanceSocketName());
    return FServer.listen(InstanceSocketName());
}

void THandoffServer::Drop(QLocalSocket* socket) {
    if (FReceiving == socket)
        FReceiving = nullptr;
    FRemaining.remove(socket);
    FSockets.removeAll(socket);
    // Drop can run while HandleMessage is still using this socket further up the stack, so
    // deletion waits for the event loop.
    socket->deleteLater();
    QTimer::singleShot(0, this, &THandoffServer::ServeWaiting);
}

void THandoffServer::ServeWaiting() {
    // Walks a copy because handling a message may change FSockets; contains() comes first so that
    // a dropped socket is not touched.
    for (QLocalSocket* socket : QList<QLocalSocket*>(FSockets))
        if (FSockets.contains(socket) && socket->bytesAvailable() > 0)
            ReadFrom(socket);
}

void THandoffServer::ReadFrom(QLocalSocket* socket) {
    // One sender at a time: another one's messages wait until the current list is complete.
    while (FSockets.contains(socket) && (!FReceiving || FReceiving == socket) && HandleMessage(socket)) {
    }
}

bool THandoffServer::HandleMessage(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kHeaderSize)
        return false;
    // Only peeks, so an incomplete message stays whole in the buffer and is parsed afresh when
    // more data arrives.
    QByteArray header = socket->peek(kHeaderSize);
    QDataStream stream(header);
    quint8 kind = 0;
    quint32 number = 0;
    stream >> kind >> number;
    if (kind == kStart) {
        socket->read(kHeaderSize);
        FRemaining[socket] = static_cast<int>(number);
        // A count of zero reserves nothing, as no parameter follows that could release the server.
        FReceiving = number > 0 ? socket : nullptr;
        emit handoffStart(static_cast<int>(number));
        // The signal's receiver may have let events through and the socket may be gone, so it is
        // checked before answering.
        if (FSockets.contains(socket)) {
            socket->putChar(kTaken);
            socket->flush();
        }
        return true;
    }
    if (kind != kParam || number > kMaxParameter || !FRemaining.contains(socket)) {
        socket->abort();
        return false;
    }
    if (socket->bytesAvailable() < kHeaderSize + number)
        return false;
    socket->read(kHeaderSize);
    const QString parameter = QString::fromUtf8(socket->read(number));
    // With a count of 2, the first parameter leaves 1 and the second 0, which ends the list.
    if (--FRemaining[socket] <= 0) {
        // The last one may run a backup that lets events through: others may hand over meanwhile.
        FReceiving = nullptr;
        FRemaining.remove(socket);
        QTimer::singleShot(0, this, &THandoffServer::ServeWaiting);
    }
    // Emitted after the bookkeeping, so events handled inside the receiver find the state up to
    // date, and before the answer, so the sender holds back its next parameter.
    emit handoffParam(parameter);
    if (FSockets.contains(socket)) {
        socket->putChar(kTaken);
        socket->flush();
    }
    return true;
}

bool SendHandoff(const QStringList& parameters, int connectTimeoutMs) {
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    // The running instance may still be starting: it listens once its window exists.
    for (;;) {
        socket.connectToServer(InstanceSocketName());
        if (socket.waitForConnected(500))
            break;
        // Checked only after a failed try, so at least one attempt is made even with a timeout of
        // zero, and the total wait can exceed the limit by about one attempt.
        if (waited.elapsed() > connectTimeoutMs)
            return false;
        QThread::msleep(100);
    }
    if (!SendMessage(socket, Message(kStart, {}, static_cast<quint32>(parameters.size()))))
        return false;
    for (const QString& parameter : parameters) {
        // The length sent counts UTF-8 bytes, not characters: "é.txt" has 5 characters but 6
        // bytes. If a later send fails, the server may already have acted on the earlier
        // parameters.
        const QByteArray bytes = parameter.toUtf8();
        if (!SendMessage(socket, Message(kParam, bytes, static_cast<quint32>(bytes.size()))))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace vk
