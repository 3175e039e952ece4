#include "windowscenes.h"

#include "deviceimage.h"
#include "filechooser.h"
#include "globals.h"
#include "imageedit.h"
#include "language.h"
#include "linksession.h"
#include "linkstate.h"
#include "loaddisplaydlg.h"
#include "msgpresenter.h"
#include "nopowerfrom.h"
#include "nvq370.h"
#include "presetfile.h"
#include "presetfilebtn.h"
#include "qmsgbox.h"
#include "requestflags.h"
#include "sendqueue.h"
#include "simdevice.h"
#include "simhelpers.h"
#include "ui_nvq370.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Slow enough that the read-all lasts well over a second, so the overlay is
// caught past its fade-in with the ring part way.
constexpr int kReportLatencyMs = 20;

// The device of the whole run. It joins before the first window exists: a
// device arriving later would link by itself before the unlinked picture.
class DeviceHolder : public QObject
{
public:
    using QObject::QObject;
    ~DeviceHolder() override { device.Stop(); }
    SimDevice device;
};

SimDevice *Device()
{
    static QPointer<DeviceHolder> holder;
    if (!holder) {
        auto *h = new DeviceHolder(qApp);
        QString error;
        if (!h->device.Start(QString(), &error)) {
            qWarning("window scenes: the simulated device did not start: %s", qPrintable(error));
            delete h;
            return nullptr;
        }
        holder = h;
    }
    return &holder->device;
}

void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        Spin(5);
    return done();
}

void Switch(int language)
{
    g_Language = language;
    SetLanguage::instance()->setLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// The overlay is a window of its own over the main window.
QImage WithOverlay(QWidget *window, QWidget *overlay)
{
    QImage shot = window->grab().toImage();
    QPainter p(&shot);
    p.drawPixmap(overlay->geometry().topLeft() - window->geometry().topLeft(), overlay->grab());
    return shot;
}

// A message shown over the window, centred on it.
QImage CentredOver(QWidget *window, QWidget *message)
{
    QImage shot = window->grab().toImage();
    QPainter p(&shot);
    const QPixmap box = message->grab();
    p.drawPixmap((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2, box);
    return shot;
}

// While it lives, answers every dialog of class T that the message
// presenter gets, counts them and keeps a picture of the first, centred
// over the window; the presenter's other dialogs are accepted.
template <class T>
class FirstMessageShot
{
public:
    FirstMessageShot(QWidget *window, int answer)
        : m_scope([this, window, answer](QDialog &dialog) {
              if (!qobject_cast<T *>(&dialog))
                  return int(QDialog::Accepted);
              ++count;
              dialog.show();
              QCoreApplication::processEvents();
              if (shot.isNull())
                  shot = CentredOver(window, &dialog);
              dialog.hide();
              return answer;
          })
    {
    }

    int count = 0;
    QImage shot;

private:
    ScopedMsgPresenter m_scope;
};

// A window as main starts the program, shown at the top left.
std::unique_ptr<NVQ370> StartWindow()
{
    InitDefaultData();
    ClearRequestFlags();
    ClearSendQueue();
    auto window = std::make_unique<NVQ370>();
    qApp->installEventFilter(window.get());
    window->move(0, 0);
    window->show();
    QApplication::setActiveWindow(window.get());
    return window;
}

// Connects as the start-up does and waits until the read-all is done and
// the overlay gone. False, and unlinked, unless the simulated device
// answered it.
bool ConnectAndRead(NVQ370 *window, const SimDevice &device, const char *scene)
{
    bool readAll = false;
    const QMetaObject::Connection done
        = QObject::connect(window->Link(), &LinkSession::reDataOver, window, [&] { readAll = true; });
    QTimer::singleShot(0, window, &NVQ370::SLOT_AutoConnectUSB);
    const bool linked = SpinUntil(
        [&] { return readAll && g_USBLinked && !(window->LoadDisplay() && window->LoadDisplay()->isVisible()); },
        30000);
    QObject::disconnect(done);
    if (!linked || g_DevicePath != device.Path()) {
        // Not the simulated device (a real one attached?) or no read-all.
        qWarning("%s: no read-all from the simulated device (linked to \"%s\")", scene, qPrintable(g_DevicePath));
        window->SLOT_USB_UnLink(false);
        return false;
    }
    return true;
}

// Saves shots into dir (made here), listing each file written.
std::function<void(const QImage &, const char *)> ShotSaver(const QString &dir, QStringList *files)
{
    QDir().mkpath(dir);
    return [dir, files](const QImage &shot, const char *name) {
        const QString file = QDir(dir).filePath(QLatin1String(name));
        if (shot.save(file))
            *files << file;
    };
}

} // namespace

QStringList RenderWindowScenes(const QString &dir, bool english)
{
    SimDevice *device = Device();
    if (!device)
        return {};
    SimDeviceState state = DistinctDeviceState();
    // The shown source's volume away from the default too.
    state.sys.master_volume[ImageEdit::MasterVolumeByte(state.sys.source) - 2] = 44;
    device->SetState(state);
    device->SetLatency(kReportLatencyMs);
    QStringList files;
    const auto save = ShotSaver(dir, &files);

    const int language = english ? 1 : 2;
    Switch(2);
    auto window = StartWindow();
    Switch(language);
    Spin(300);
    save(window->grab().toImage(), "unlinked.png");

    // The loading picture is taken from inside the overlay's own loop, part
    // way through the read-all.
    LinkSession *link = window->Link();
    int position = 0;
    QObject::connect(link, &LinkSession::submitPersent, window.get(), [&](int p) { position = p; });
    QImage loading;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        LoadDisplayDlg *overlay = window->LoadDisplay();
        const int frames = link->FrameCount();
        if (loading.isNull() && overlay && overlay->isVisible() && overlay->windowOpacity() >= 1.0 && frames > 0
            && position * 5 >= frames * 2)
            loading = WithOverlay(window.get(), overlay);
    });
    poll.start();
    const bool linked = ConnectAndRead(window.get(), *device, "window scenes");
    poll.stop();
    if (!linked)
        return {};
    if (loading.isNull()) {
        qWarning("window scenes: the overlay was not seen during the read-all");
        window->SLOT_USB_UnLink(false);
        return {};
    }
    save(loading, "loading.png");
    // The panels repaint and the first meter answers arrive.
    Spin(500);
    save(window->grab().toImage(), "linked.png");

    // The lock notice over the linked window, counting down; the window's
    // own buttons stay uncovered at the top right.
    {
        NoPowerFrom lock(window.get());
        lock.setGeometry(window->rect());
        lock.StartCountDown();
        lock.show();
        Spin(50);
        save(window->grab().toImage(), "locked.png");
    }

    window->SLOT_USB_UnLink(false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return files;
}

QStringList RenderRangeWarningScene(const QString &dir, bool english)
{
    SimDevice *device = Device();
    if (!device)
        return {};
    SimDeviceState state = DistinctDeviceState();
    PutOutOfRange(&state.current.output[0]);
    device->SetState(state);
    device->SetLatency(0);
    QStringList files;
    const auto save = ShotSaver(dir, &files);

    Switch(english ? 1 : 2);
    auto window = StartWindow();
    Spin(100);

    // The first range warning, centred over the window while it is open;
    // all of them counted.
    FirstMessageShot<QMessageBox> warnings(window.get(), QMessageBox::Yes);
    if (!ConnectAndRead(window.get(), *device, "range scene"))
        return {};
    Spin(300);
    if (warnings.count != 1)
        qWarning("range scene: %d range warnings during the connect", warnings.count);
    if (!warnings.shot.isNull())
        save(warnings.shot, "warning.png");
    save(window->grab().toImage(), "linked.png");

    window->SLOT_USB_UnLink(false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return files;
}

QStringList RenderPresetRefusalScene(const QString &dir, bool english)
{
    SimDevice *device = Device();
    if (!device)
        return {};
    device->SetState(DistinctDeviceState());
    device->SetLatency(0);
    QStringList files;
    const auto save = ShotSaver(dir, &files);

    Switch(english ? 1 : 2);
    auto window = StartWindow();
    Spin(100);
    if (!ConnectAndRead(window.get(), *device, "preset refusal scene"))
        return {};
    Spin(300);

    // The device's current settings as files: one with a band gain beyond
    // what the screens set, one cut short, one of another client.
    PresetFileBtn *menu = window->Form()->QB_File_Menu;
    PresetFileInfo &info = menu->FileInfo();
    PresetImage image = PresetImage::Capture();
    const auto scrambled = [](const QJsonObject &document) {
        QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Compact);
        ScramblePresetBytes(bytes);
        return bytes;
    };
    QJsonObject otherClient = info.WriteSingleJson(image);
    QJsonObject client = otherClient.value(QLatin1String("client")).toObject();
    client.insert(QStringLiteral("company_brand"), QStringLiteral("45"));
    otherClient.insert(QStringLiteral("client"), client);
    const QByteArray cut = info.PresetFileBytes(false);
    image.groups[0].output[1].bands[4].gain = 1300;
    const struct {
        const char *shot;
        const char *file;
        QByteArray bytes;
    } refused[] = {
        { "message.png", "damaged.tqds", scrambled(info.WriteSingleJson(image)) },
        { "cut.png", "cut.tqda", cut.left(cut.size() - 9) },
        { "client.png", "client.tqds", scrambled(otherClient) },
    };
    QTemporaryDir folder;
    for (const auto &r : refused) {
        const QString path = folder.filePath(QLatin1String(r.file));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(r.bytes) != r.bytes.size())
            return {};
        file.close();
        const ScopedFileChooser chooser([&](const FileChoice &) { return path; });
        FirstMessageShot<QMsgBox> messages(window.get(), QDialog::Accepted);
        const bool single = path.endsWith(g_SingleExt);
        menu->Menu()->actions().value(single ? 0 : 2)->trigger();
        if (messages.count != 1)
            qWarning("preset refusal scene: %d messages for %s", messages.count, r.file);
        if (!messages.shot.isNull())
            save(messages.shot, r.shot);
    }

    window->SLOT_USB_UnLink(false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return files;
}
