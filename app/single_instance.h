#pragma once

#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalSocket;

namespace vk {

// One running instance per user: a lock file and a local socket in the user's runtime folder,
// both named after "__VORKEEP_2__" and the user id.
//
// Handoff: a later start connects and sends its parameters as one start message carrying the
// count, then one message per parameter, in order. The running instance answers each message
// with one byte once it has taken it (for the last parameter: once the parameters were
// processed, or found to wait for a running command), and only then does the sender go on, so
// parameters are taken in order, one handoff at a time.
class TInstanceLock {
public:
    TInstanceLock();
    // True when this process is now the running instance.
    bool TryLock();

private:
    std::unique_ptr<QLockFile> FLock;
};

// The running instance's end.
class THandoffServer : public QObject {
    Q_OBJECT
public:
    explicit THandoffServer(QObject* parent = nullptr);
    ~THandoffServer() override;
    bool Listen();

signals:
    void handoffStart(int count);
    void handoffParam(const QString& parameter);

private:
    void ServeWaiting();
    void ReadFrom(QLocalSocket* socket);
    bool HandleMessage(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    QLocalServer FServer;
    QList<QLocalSocket*> FSockets;        // connected senders, oldest first
    QLocalSocket* FReceiving = nullptr;   // the sender whose parameters are arriving
    QHash<QLocalSocket*, int> FRemaining; // parameters still to come per sender
};

// The later start's end: hands `parameters` to the running instance. False when none answered.
bool SendHandoff(const QStringList& parameters, int connectTimeoutMs = 3000);

// Where the lock and the socket live.
QString InstanceSocketName();

} // namespace vk
