/*
 * Paints a small frameless, translucent tile for one output channel, with its speaker-type name on
 * top and two delay readings below. SetChannel caches the delay in milliseconds, centimetres and
 * inches and asks for a repaint. paintEvent then takes from lines() the two units that differ from
 * g_DelayUnit. The constructor translates the type names and unit names once, so a later language
 * switch leaves the tile's texts as they were.
 */
#include "delayarrowwidget.h"

#include "conversions.h"
#include "globals.h"
#include "imageedit.h"
#include "themepicture.h"

#include <QPainter>

namespace {
// The speaker-type names again, in this context for the translation tools.
const char *const kTypeNames[SPK_NAMED_COUNT] = {
    QT_TRANSLATE_NOOP("DelayArrowWidget", "空"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左高频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左中频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左低频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左中高"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左中低"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前左全频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右高频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右中频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右低频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右中高"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右中低"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "前右全频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后左高频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后左低频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后左全频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后右高频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后右低频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后右全频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "中置高频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "中置低频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "中置全频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "左超低"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "右超低"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "超低"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后左中频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后右中频"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "左环绕"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "右环绕"),
    QT_TRANSLATE_NOOP("DelayArrowWidget", "后中置"),
};
}

DelayArrowWidget::DelayArrowWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    for (int i = 0; i < SPK_NAMED_COUNT; ++i)
        m_typeNames[i] = tr(kTypeNames[i]);
    m_unitMs = tr("毫秒");
    m_unitCm = tr("厘米");
    m_unitInch = tr("英寸");
    setFixedSize(80, 86);
}

void DelayArrowWidget::SetChannel(int channel)
{
    m_channel = channel;
    if (IsOutputChannel(channel)) {
        // 'f' with 3 keeps three decimals, e.g. 1.5 gives "1.500"; 'g' with 6 gives up to six
        // significant digits and drops trailing zeros, e.g. 34.30 gives "34.3".
        m_ms = QString::number(DelayToUnit(channel, DELAY_UNIT_MS), 'f', 3);
        m_cm = QString::number(DelayToUnit(channel, DELAY_UNIT_CM), 'g', 6);
        m_inch = QString::number(DelayToUnit(channel, DELAY_UNIT_INCH), 'g', 6);
    } else {
        // With the values cleared, lines() still returns two entries, so only the unit names are
        // drawn.
        m_ms.clear();
        m_cm.clear();
        m_inch.clear();
    }
    update();
}

QString DelayArrowWidget::typeName() const
{
    if (!IsOutputChannel(m_channel))
        return QString();
    const int type = ImageEdit::System().speaker_type[m_channel];
    // A type at or above SPK_NAMED_COUNT has no name and leaves the title empty.
    return type < SPK_NAMED_COUNT ? m_typeNames[type] : QString();
}

QVector<DelayArrowWidget::Line> DelayArrowWidget::lines() const
{
    // The displayed unit is left out: e.g. with centimetres on display the tile shows
    // milliseconds, then inches. An unknown unit draws no lines.
    switch (g_DelayUnit) {
    case DELAY_UNIT_MS:
        return { { m_cm, m_unitCm }, { m_inch, m_unitInch } };
    case DELAY_UNIT_CM:
        return { { m_ms, m_unitMs }, { m_inch, m_unitInch } };
    case DELAY_UNIT_INCH:
        return { { m_ms, m_unitMs }, { m_cm, m_unitCm } };
    default:
        return {};
    }
}

void DelayArrowWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::NoPen);
    // The background picture is loaded on every paint and stretched over the whole 80 by 86 tile.
    p.drawPixmap(rect(), LoadPicture(g_ThemePath + QStringLiteral("Sound/DelayAllUint")));
    p.setPen(QColor(QStringLiteral("#fff")));
    p.drawText(QRect(0, 0, width(), 30), Qt::AlignHCenter | Qt::AlignVCenter, typeName());
    const QVector<Line> shown = lines();
    for (int i = 0; i < shown.size(); ++i) {
        // The first line's baseline is at y 50 and the second at 75; values start at x 8 and unit
        // names at x 48.
        const int y = i == 0 ? 50 : 75;
        p.drawText(QPoint(8, y), shown[i].value);
        p.drawText(QPoint(48, y), shown[i].unit);
    }
}
