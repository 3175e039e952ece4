/*
 * Shows the firmware transfer's progress from DeviceLink's signals and refuses to close while
 * g_UpgradeRunning is set. The step total is read once from g_UpgradeSteps in InitDlg, so the
 * dialog must be made after the images are committed. The bar stays in Qt's busy mode (range 0..0)
 * until the answers pass kBusySteps, then counts up to that total while the status line shows the
 * percentage.
 */
#include "upgradeprocessdlg.h"
#include "ui_upgradeprocessdlg.h"

#include "devicelink.h"
#include "firmwarestate.h"
#include "linkstate.h"
#include "qmsgbox.h"
#include "sharedstate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {
constexpr int kBusySteps = 2;
} // namespace

UpgradeProcessDlg::UpgradeProcessDlg(DeviceLink *link, QWidget *parent)
    : QDialog(parent), ui(new Ui::UpgradeProcessDlg)
{
    ui->setupUi(this);
    InitDlg();
    if (!link)
        return;
    connect(link, &DeviceLink::hexPersent, this, &UpgradeProcessDlg::SetHexPersent);
    connect(link, &DeviceLink::hexProcess, this, &UpgradeProcessDlg::SetHexProcess);
    // The update flags are cleared by then, so the close is not refused.
    connect(link, &DeviceLink::updateEnded, this, &QWidget::close);
}

UpgradeProcessDlg::~UpgradeProcessDlg()
{
    delete ui;
}

void UpgradeProcessDlg::InitDlg()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->QUpgrade_Bar->setRange(0, 0);
    {
        SharedStateLock lock;
        m_nSteps = g_UpgradeSteps;
    }
    // A total of zero steps gives a factor of 0, so the line stays at 0.00% and the bar never
    // leaves busy mode.
    m_dPercentFactor = m_nSteps > 0 ? 100.0 / m_nSteps : 0.0;
}

void UpgradeProcessDlg::SetHexProcess(const QString &text)
{
    ui->Qlabel_Upgrade_Text->setText(tr("固件升级中，当前进度：%1").arg(text));
}

void UpgradeProcessDlg::SetHexPersent(int step)
{
    QProgressBar *bar = ui->QUpgrade_Bar;
    // Example: with 200 steps, answer 3 switches the bar to 0..200 and answer 50 shows 25.00%.
    // Answers beyond the total stay at the bar's end and at 100%.
    if (bar->maximum() == 0 && step > kBusySteps && m_nSteps > 0)
        bar->setRange(0, m_nSteps);
    // Answer 1 leaves the value alone, and answer 2 sets 0 while the bar is still busy.
    if (step > 1)
        bar->setValue(bar->maximum() > 0 ? qBound(0, step, bar->maximum()) : 0);
    const double percent = qBound(0.0, step * m_dPercentFactor, 100.0);
    SetHexProcess(QString::number(percent, 'f', 2) + QLatin1Char('%'));
}

void UpgradeProcessDlg::on_QB_CloseDlg_clicked()
{
    if (g_UpgradeRunning) {
        ShowMsgBox(tr("固件更新中，禁止关闭进度窗口···"), MsgKind_Warn, MsgBtn_OK, 2000);
        return;
    }
    close();
}

void UpgradeProcessDlg::reject()
{
    // Returning without calling QDialog::reject keeps Escape from closing the dialog mid-transfer.
    if (g_UpgradeRunning)
        return;
    QDialog::reject();
}

void UpgradeProcessDlg::paintEvent(QPaintEvent *)
{
    // The style sheet's background and border on a dialog subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void UpgradeProcessDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
    QDialog::mousePressEvent(event);
}

void UpgradeProcessDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void UpgradeProcessDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(event);
}
