#pragma once

// The program's settings of one application (g_AppUSB, g_AppPCFile,
// g_AppSetting) under g_SettingsOrg, read through the toolkit's settings
// store and written in its format under its lock, "<file>.lock".
// A file that exists but is no regular file passes the application over for
// the store's life: one of the files read (a FIFO would block the read for
// ever, a device would be read or written as if it were the file), the lock,
// or the ".rmlock" beside a lock (a FIFO there blocks the read of the lock,
// a folder or a link to nothing no writer can take or remove). A link there
// is passed over whatever it points at. Reads then give the defaults, writes
// go nowhere, and stderr names the file once per run.
// A regular lock that cannot be taken within the timings' settingsLockWaitMs
// (kLockWaitMs, which tests may shorten), held by a live process or stale
// where it cannot be removed, passes over the write at hand and every later
// write of the same store; stderr names it once, and the next store tries
// again. So does any other failed write (a folder or
// lock that cannot be made, a copy that cannot be written, a file that does
// not parse or cannot be replaced), with its reason. A write needs no
// folder but the file's own, and leaves the file old or new if stopped.
// Every settings object of the program is made here.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class SettingsStore
{
public:
    static constexpr int kLockWaitMs = 1000;

    explicit SettingsStore(const QString &application);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The files the toolkit's store reads for the application, its own first.
    static QStringList FilesOf(const QString &application);

    // The file passed over for the store's life (a settings file or a lock);
    // empty when the store is in use.
    QString PassedOver() const { return m_passedOver; }
    // AccessError while a file is passed over, or once a write failed.
    QSettings::Status status() const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const;
    // Each change is written at once.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();
    // Reads the files again; nothing is left to write.
    void sync();

private:
    bool PassOverBlockingFile();
    void Write(const std::function<void(QSettings &)> &change);

    // Only read, never changed: the toolkit's store takes its lock, with no
    // time-out, only when it writes.
    std::unique_ptr<QSettings> m_settings;
    QStringList m_files;
    QString m_passedOver;
    bool m_writeFailed = false;
};
