/*
 * Runs a device on the simulated bus whose answers come from a test's script. A SOCK_SEQPACKET
 * socket on a thread of its own accepts one session at a time and sends the open message and
 * greeting. It then joins input reports into frames, logs each frame with its time and sends back
 * what the script returns. The log, the open-handshake flags and m_stopping are shared with the
 * test thread under m_mutex and m_openCv. Stop wakes the thread through an eventfd, and it may run
 * twice: once directly and again from the destructor.
 */
#include "scripteddevice.h"

#include "devicecodec.h"
#include "deviceimage.h"
#include "protocol.h"
#include "simbus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QVector>

#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kReport = SimBus::kReportLen;

// The zero fill leaves NUL bytes after the path; a path longer than SimBus::kMaxPathLen is
// refused.
bool fillAddress(sockaddr_un *addr, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() > SimBus::kMaxPathLen)
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, native.constData(), size_t(native.size()));
    return true;
}
} // namespace

ScriptedDevice::ScriptedDevice(Script script) : m_script(std::move(script)) {}

ScriptedDevice::~ScriptedDevice()
{
    Stop();
}

bool ScriptedDevice::Start(const QString &busDir)
{
    const QString name = SimBus::SocketName(QStringLiteral("script"), { 0x0483, 0x5750, 0x0200 });
    m_path = busDir + QLatin1Char('/') + name;
    // Binds and listens under a dot-prefixed name, then renames it, so the socket appears under
    // its real name only once it accepts connections.
    const QString hidden = busDir + QStringLiteral("/.") + name;
    sockaddr_un addr;
    if (!fillAddress(&addr, hidden))
        return false;
    ::unlink(QFile::encodeName(hidden).constData());
    m_listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    m_wakeFd = eventfd(0, EFD_CLOEXEC);
    // The checks short-circuit in order, so rename happens only after bind and listen succeed.
    if (m_listenFd < 0 || m_wakeFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || listen(m_listenFd, 4) != 0
        || rename(QFile::encodeName(hidden).constData(), QFile::encodeName(m_path).constData()) != 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ScriptedDevice::HoldOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdOpen = true;
    // Clears the flags so that WaitAccepted and SendOpen track the next session, not an earlier
    // one.
    m_accepted = m_openReleased = m_openSent = false;
}

bool ScriptedDevice::WaitAccepted(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_openCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_accepted; });
}

void ScriptedDevice::SendOpen()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_openReleased = true;
    m_openCv.notify_all();
    m_openCv.wait(lock, [this] { return m_openSent || m_stopping; });
}

bool ScriptedDevice::waitOpenReleased()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set for every session, whether it is held or not.
    m_accepted = true;
    m_openCv.notify_all();
    if (m_holdOpen)
        m_openCv.wait(lock, [this] { return m_openReleased || m_stopping; });
    // A hold covers one session only, so later sessions open at once. It returns false on stop, so
    // that run() ends without sending.
    m_holdOpen = false;
    return !m_stopping;
}

void ScriptedDevice::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a waiter on m_openCv sees it when notified.
        m_stopping = true;
        m_openCv.notify_all();
    }
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    // Each descriptor is reset to -1, so a second Stop closes nothing twice.
    for (int *fd : { &m_listenFd, &m_wakeFd })
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

QList<QByteArray> ScriptedDevice::ReceivedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> copy;
    for (const QByteArray &f : m_log)
        copy.append(QByteArray(f.constData(), f.size()));
    return copy;
}

qint64 ScriptedDevice::ReceivedAtMs(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // value() gives -1 for an index past the log.
    return m_logAtMs.value(index, -1);
}

QByteArray ScriptedDevice::Answer(uint8_t reply, const QByteArray &request, const QByteArray &payload)
{
    const auto b = [&](int i) { return uint8_t(request.at(i)); };
    // Bytes 6 to 9 of the request are slot, group, id and data id, and they are echoed back.
    return DeviceCodec::BuildFrame(reply, b(6), b(7), b(8), b(9), payload);
}

ScriptedDevice::Reply ScriptedDevice::Normal(const QByteArray &request)
{
    if (uint8_t(request.at(4)) == FRAME_WRITE)
        return { Answer(REPLY_ACK, request, QByteArray(8, '\0')) };
    const int group = uint8_t(request.at(7));
    const int id = uint8_t(request.at(8));
    if (group == GROUP_SYS && id == SYS_ID_VERSION)
        return { Answer(REPLY_DATA, request, QByteArray("MPTQ-DV1.00").leftJustified(16, '\0')) };
    // Output reads get sizeof(OutputData) zero bytes; every other read gets SYS_BLOCK_SIZE.
    const int size = group == GROUP_OUTPUT ? int(sizeof(OutputData)) : SYS_BLOCK_SIZE;
    return { Answer(REPLY_DATA, request, QByteArray(size, '\0')) };
}

QByteArray ScriptedDevice::Report(const QByteArray &data)
{
    QByteArray rep(kReport, '\0');
    // Byte 0 stays 0 as the report id; data beyond kReport - 1 bytes is cut off.
    std::memcpy(rep.data() + 1, data.constData(), size_t(qMin(data.size(), kReport - 1)));
    return rep;
}

bool ScriptedDevice::pause(int ms)
{
    pollfd p { m_wakeFd, POLLIN, 0 };
    // poll returns 0 only on timeout. A readable wake fd or an error gives false, which means
    // stop.
    return poll(&p, 1, ms) == 0;
}

void ScriptedDevice::sendAll(int session, const QList<QByteArray> &messages)
{
    // One call for all of them; a reader woken by the first may still find
    // the rest on their way.
    QVector<iovec> iov(messages.size());
    QVector<mmsghdr> msgs(messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        iov[i] = { const_cast<char *>(messages[i].constData()), size_t(messages[i].size()) };
        msgs[i] = {};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // sendmmsg may send fewer messages than asked, so the loop resumes after the last one sent.
    // Zero or an error gives up quietly.
    for (int done = 0; done < msgs.size();) {
        const int n = sendmmsg(session, msgs.data() + done, uint(msgs.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

void ScriptedDevice::run()
{
    int session = -1;
    QByteArray frame;
    int expected = 0;
    int received = 0;
    for (;;) {
        // Watches the listener while no session is open and the session otherwise, so further
        // connections wait in the backlog.
        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { session >= 0 ? session : m_listenFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0)
            continue;
        // The wake fd wins: any event on it ends the thread even when data is waiting.
        if (fds[0].revents)
            break;
        if (session < 0) {
            session = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (session < 0)
                continue;
            if (!waitOpenReleased())
                break;
            // The open message (kSessionMsgLen bytes of kOpenMsg) and then the greeting, in a
            // single sendAll.
            sendAll(session, QList<QByteArray> { QByteArray(SimBus::kOpenMsg, SimBus::kSessionMsgLen) } + m_greeting);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_openSent = true;
            }
            m_openCv.notify_all();
            continue;
        }
        uint8_t report[kReport + 1];
        const ssize_t n = recv(session, report, sizeof report, 0);
        // Zero or an error means the peer closed the session. The partial frame is dropped and the
        // thread returns to accepting.
        if (n <= 0) {
            ::close(session);
            session = -1;
            frame.clear();
            continue;
        }
        // Drops the leading report id byte.
        const QByteArray data(reinterpret_cast<const char *>(report + 1), int(n) - 1);
        if (frame.isEmpty()) {
            // The program starts every frame at the start of a report.
            if (data.size() < FRAME_HEADER_SIZE || uint8_t(data.at(3)) != FRAME_HEAD)
                continue;
            // The frame's length is the overhead plus the little-endian payload length at bytes 12
            // and 13; a length field of 0x0010 gives FRAME_OVERHEAD + 16.
            expected = FRAME_OVERHEAD + (uint8_t(data.at(12)) | (uint8_t(data.at(13)) << 8));
        }
        frame += data;
        if (frame.size() < expected)
            continue;
        // Cuts the zero padding of the last report.
        frame.truncate(expected);
        ++received;
        {
            QElapsedTimer now;
            now.start();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.append(frame);
            m_logAtMs.append(now.msecsSinceReference());
        }
        bool stopping = false;
        // The script runs on this thread, outside the lock; frame numbers start at 1.
        for (const Message &m : m_script(frame, received)) {
            if (m.kind == Message::Kind::Pause) {
                // A pause cut short by Stop ends the thread after this frame.
                if (!pause(m.ms)) {
                    stopping = true;
                    break;
                }
            } else if (m.kind == Message::Kind::Raw) {
                // Sent as one message exactly as given, empty included; send errors are ignored.
                send(session, m.bytes.constData(), size_t(m.bytes.size()), MSG_NOSIGNAL);
            } else {
                for (const QByteArray &rep : DeviceCodec::ToReports(m.bytes))
                    send(session, rep.constData(), size_t(rep.size()), MSG_NOSIGNAL);
            }
        }
        // The next report has to start a new frame.
        frame.clear();
        if (stopping)
            break;
    }
    if (session >= 0)
        ::close(session);
}
