/*
 * A translucent dark overlay for a locked device, with a hidden code entry behind the clickable
 * model line and a one-second countdown label. StartCountDown takes the label's text as the base
 * on a fresh start and restarts from CountDownSeconds. Each tick appends the seconds left; at zero
 * it stops and emits USB_Closed. Typing the unlock code clears the stored lock state, raises
 * g_ReqUnlock while linked, stops the countdown and empties the entry.
 */
#include "nopowerfrom.h"
#include "ui_nopowerfrom.h"

#include "accesscode.h"
#include "settingsimage.h"

#include "globals.h"
#include "language.h"
#include "linkstate.h"
#include "requestflags.h"

#include <QPainter>
#include <QPolygon>

NoPowerFrom::NoPowerFrom(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::NoPowerFrom)
    , m_pTimer(new QTimer(this))
{
    ui->setupUi(this);
    // The form's model line names another product; the program's own name
    // shows from the start.
    RetranslateUi();
    ui->QLabel_UnlinkUSB->hide();
    ui->labelModel->setClickable(true);
    // A code typed where others can see the screen stays unread, as in the
    // factory-reset dialog.
    ui->PWDlineEdit->setEchoMode(QLineEdit::Password);
    m_pTimer->setInterval(1000);
    connect(m_pTimer, &QTimer::timeout, this, &NoPowerFrom::SLOT_CountDown_Func);
    connect(ui->PWDlineEdit, &QLineEdit::textChanged, this, &NoPowerFrom::SLOT_CheckPWDEdit);
    connect(ui->labelModel, &NumLabel::clicked, this, &NoPowerFrom::SLOT_LabelModel_Clicked);
    connect(SetLanguage::instance(), &SetLanguage::LanguageChaned, this, &NoPowerFrom::RetranslateUi);
}

NoPowerFrom::~NoPowerFrom()
{
    delete ui;
}

void NoPowerFrom::RetranslateUi()
{
    const bool counting = m_pTimer->isActive();
    ui->label_NoPowerICO->setText(QString());
    ui->labelPwtext->setText(tr("请使用手机APP进行解锁"));
    ui->labelModel->setText(tr("型号：") + g_ProductName);
    const QString base = tr("USB断开倒计时：");
    if (counting) {
        // A switch during the countdown keeps counting in the new language.
        m_baseText = base;
        ui->QLabel_UnlinkUSB->setText(m_baseText + QString::number(m_nSeconds));
    } else {
        ui->QLabel_UnlinkUSB->setText(base);
    }
}

void NoPowerFrom::StartCountDown()
{
    ui->QLabel_UnlinkUSB->show();
    // Only a fresh start takes the base text. While counting, the label already ends in a number,
    // so a restart at 29 would otherwise show 2930.
    if (!m_pTimer->isActive())
        m_baseText = ui->QLabel_UnlinkUSB->text();
    m_nSeconds = CountDownSeconds;
    ui->QLabel_UnlinkUSB->setText(m_baseText + QString::number(m_nSeconds));
    m_pTimer->start();
}

void NoPowerFrom::StopCountDown()
{
    if (!m_pTimer->isActive())
        return;
    m_pTimer->stop();
    ui->QLabel_UnlinkUSB->hide();
    ui->QLabel_UnlinkUSB->setText(m_baseText);
}

void NoPowerFrom::SLOT_CountDown_Func()
{
    --m_nSeconds;
    ui->QLabel_UnlinkUSB->setText(m_baseText + QString::number(m_nSeconds));
    // Thirty ticks: the label reads 29 after the first second and 0 at the end. StopCountDown then
    // hides the label and resets it before the signal goes out.
    if (m_nSeconds <= 0) {
        StopCountDown();
        emit USB_Closed();
    }
}

void NoPowerFrom::SLOT_CheckPWDEdit(QString mPwd)
{
    // Every text change is compared, so the unlock happens as soon as the code's last character is
    // typed, with no confirm key.
    if (mPwd.isEmpty() || mPwd != UnlockCode())
        return;
    SettingsImage::ClearLockState();
    if (g_USBLinked)
        g_ReqUnlock.store(1);
    StopCountDown();
    ui->PWDlineEdit->clear();
}

void NoPowerFrom::SLOT_LabelModel_Clicked()
{
    ui->PWDlineEdit->setFocus(Qt::OtherFocusReason);
}

void NoPowerFrom::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // The six corners leave one band unpainted: from TopStripEndX to the right edge, and
    // TopStripHeight deep. On a 1280-wide window that is x 1111 to 1280, y 0 to 40.
    const QPolygon area({ { 0, 0 }, { TopStripEndX, 0 }, { TopStripEndX, TopStripHeight },
                          { w, TopStripHeight }, { w, h }, { 0, h } });
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    painter.setOpacity(0.8);
    painter.drawPolygon(area);
}
