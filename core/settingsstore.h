#pragma once

// The program's settings of one application (g_AppUSB, g_AppPCFile,
// g_AppSetting) under g_SettingsOrg: the toolkit's settings store, unless
// one of the files it would read exists but is no regular file. A FIFO there
// would block the store's read for ever, and a device would be read or
// written as if it were the file; such a file is passed over: reads give the
// defaults, writes go nowhere, and stderr names it once per run.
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

    // The file passed over; empty when the store is in use.
    QString PassedOver() const { return m_passedOver; }
    // AccessError while a file is passed over.
    QSettings::Status status() const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
    QString m_passedOver;
};
