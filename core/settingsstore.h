#pragma once

// The program's settings of one application (g_AppUSB, g_AppPCFile,
// g_AppSetting) under g_SettingsOrg: the toolkit's settings store, unless
// one of the files it would read, or the lock file it takes to write, exists
// but is no regular file. A FIFO there would block the store's read for
// ever, a device would be read or written as if it were the file, and a lock
// that is a folder, a link or a FIFO makes the toolkit's write wait for it
// without end. Such a file is passed over: reads give the defaults, writes
// go nowhere, and stderr names it once per run.
// Every settings object of the program is made here.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class SettingsStore
{
public:
    explicit SettingsStore(const QString &application);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The files the toolkit's store reads for the application, its own first.
    static QStringList FilesOf(const QString &application);

    // The file passed over (a settings file or a lock); empty when the store
    // is in use.
    QString PassedOver() const { return m_passedOver; }
    // AccessError while a file is passed over.
    QSettings::Status status() const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const;
    // Each change is written at once.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();
    void sync();

private:
    bool PassOverBlockingLock();
    bool Writable();

    std::unique_ptr<QSettings> m_settings;
    QString m_file;
    QString m_passedOver;
};
