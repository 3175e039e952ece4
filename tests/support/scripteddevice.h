#pragma once

// A device on the simulated bus whose answers a test writes itself, for the
// answers a well-behaved device never gives (odd reply codes and groups,
// oversized payloads, out-of-range channels and slots, empty or over-long
// messages, reports nobody asked for, answers that come late).

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ScriptedDevice
{
public:
    // One step of what the device sends.
    struct Message {
        enum class Kind { Frame, Raw, Pause };
        // A frame, cut into input reports by the device codec.
        Message(const QByteArray &frame) : kind(Kind::Frame), bytes(frame) {}
        // One message exactly as given: any length, empty included.
        static Message Raw(const QByteArray &message) { return Message(Kind::Raw, message, 0); }
        // Nothing for ms milliseconds (ends early when the device stops).
        static Message Pause(int ms) { return Message(Kind::Pause, QByteArray(), ms); }

        Kind kind;
        QByteArray bytes;
        int ms = 0;

    private:
        Message(Kind k, const QByteArray &b, int m) : kind(k), bytes(b), ms(m) {}
    };
    using Reply = QList<Message>;

    // Gets each received frame (sync bytes to tail) and its 1-based number;
    // returns what to send, in order.
    using Script = std::function<Reply(const QByteArray &frame, int number)>;

    explicit ScriptedDevice(Script script);
    ~ScriptedDevice();

    // Messages sent right behind "OPEN" on each new session, before any frame.
    void SetGreeting(const QList<QByteArray> &messages) { m_greeting = messages; }
    // The next session's "OPEN" and greeting wait for SendOpen(), so a test
    // can act while the program has connected and waits for its handshake.
    void HoldOpen();
    // True once a session is accepted, within ms milliseconds.
    bool WaitAccepted(int ms);
    // Lets a held open go; returns once it and the greeting are sent.
    void SendOpen();

    bool Start(const QString &busDir);
    void Stop();
    QString Path() const { return m_path; }
    QList<QByteArray> ReceivedFrames() const;
    // When frame `index` was whole (QElapsedTimer::msecsSinceReference).
    qint64 ReceivedAtMs(int index) const;

    // An answer frame: reply code, the request's slot, group, id and data id
    // echoed, the payload, XOR and tail.
    static QByteArray Answer(uint8_t reply, const QByteArray &request, const QByteArray &payload);
    // What a device would answer: 'Q' to a write, 'S' with zeros (the
    // version text for the version read) to a read.
    static Reply Normal(const QByteArray &request);
    // A 65-byte input report: report id 0, then data, zero-filled.
    static QByteArray Report(const QByteArray &data);

private:
    void run();
    bool pause(int ms);
    bool waitOpenReleased();
    void sendAll(int session, const QList<QByteArray> &messages);

    Script m_script;
    QList<QByteArray> m_greeting;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    QString m_path;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_log;
    QList<qint64> m_logAtMs;
    // Guarded by m_mutex.
    std::condition_variable m_openCv;
    bool m_holdOpen = false;
    bool m_accepted = false;
    bool m_openReleased = false;
    bool m_openSent = false;
    bool m_stopping = false;
};
