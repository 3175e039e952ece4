#pragma once

// Arrival and removal of HID interfaces on both backends: udev events of the
// hidraw subsystem and sockets appearing in or leaving the simulated bus
// folder. Runs on the event loop of the thread that creates it (the UI
// thread); it reports every interface, not only the ones the program wants.

#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class HidDeviceNotifier : public QObject
{
    Q_OBJECT
public:
    explicit HidDeviceNotifier(QObject *parent = nullptr);
    ~HidDeviceNotifier() override;

    // Starts watching; true when at least one backend is watched. The bus
    // folder is the one current at this call.
    bool Start();
    QString WatchedBusDir() const { return m_busDir; }

signals:
    // Emitted in this object's thread; connect with Qt::QueuedConnection so
    // the receiver runs from its event loop, as a posted message would.
    void deviceChanged(QString path, bool arrived);

private:
    void readUdev();
    void readBus();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_udevNotifier = nullptr;
    int m_inotifyFd = -1;
    QSocketNotifier *m_busNotifier = nullptr;
    QString m_busDir;
};
