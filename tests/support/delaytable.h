#pragma once

// The delay texts of every raw value, worked out in exact arithmetic by
// delays.py (not by the program's code), and the raw value each text reads
// back as. VX9_DELAY_TABLE names delays.tsv.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

struct DelayRow {
    int raw;
    QString text[3];   // ms, cm, inch
    int back[3];       // the raw value each text reads back as
};

inline QVector<DelayRow> LoadDelayTable()
{
    QVector<DelayRow> rows;
    QFile file(QStringLiteral(VX9_DELAY_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 7)
            return {};
        DelayRow row;
        row.raw = f[0].toInt();
        for (int u = 0; u < 3; ++u) {
            row.text[u] = f[1 + u];
            row.back[u] = f[4 + u].toInt();
        }
        rows << row;
    }
    return rows;
}
