#pragma once

// A device on the simulated bus whose answers a test writes itself, for the
// answers a well-behaved device never gives (odd reply codes and groups,
// oversized payloads, out-of-range channels and slots).

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class ScriptedDevice
{
public:
    // Gets each received frame (sync bytes to tail) and its 1-based number;
    // returns the answer frames to send, in order.
    using Script = std::function<QList<QByteArray>(const QByteArray &frame, int number)>;

    explicit ScriptedDevice(Script script);
    ~ScriptedDevice();

    bool Start(const QString &busDir);
    void Stop();
    QList<QByteArray> ReceivedFrames() const;

    // An answer frame: reply code, the request's slot, group, id and data id
    // echoed, the payload, XOR and tail.
    static QByteArray Answer(uint8_t reply, const QByteArray &request, const QByteArray &payload);
    // What a device would answer: 'Q' to a write, 'S' with zeros (the
    // version text for the version read) to a read.
    static QList<QByteArray> Normal(const QByteArray &request);

private:
    void run();

    Script m_script;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    QString m_path;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_log;
};
