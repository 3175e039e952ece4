#include "nvq370.h"
#include "globals.h"
#include "linkstate.h"

#include <QTimer>

NVQ370 *g_MainWnd = nullptr;

NVQ370::NVQ370(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Window)
{
    g_MainWnd = this;
    setObjectName(QStringLiteral("NVQ370"));
    setWindowTitle(g_ProductName);
    setFixedSize(1280, 730);
}

NVQ370::~NVQ370()
{
    if (g_MainWnd == this)
        g_MainWnd = nullptr;
}

bool NVQ370::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

void NVQ370::SLOT_AutoConnectUSB()
{
}

void NVQ370::Hold_LampSync()
{
    g_LampHold = 1;
    QTimer::singleShot(800, Qt::PreciseTimer, this, [] { g_LampHold = 0; });
}
