/*
 * A translucent, frameless dialog that darkens the cover rectangle and shows transfer progress.
 * setPersent shows the dialog and passes the position to the progress widget. It also restarts a
 * give-up timer that hides the dialog if progress stalls. When the position reaches m_MaxPos, it
 * starts a one-off opacity fade whose end hides the dialog; a later position below the maximum
 * cancels a running fade.
 */
#include "loaddisplaydlg.h"
#include "ui_loaddisplaydlg.h"

#include "timings.h"

#include <QPainter>
#include <QPropertyAnimation>

LoadDisplayDlg::LoadDisplayDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LoadDisplayDlg)
    , m_HideTimer(this)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    connect(&m_HideTimer, &QTimer::timeout, this, &QWidget::hide);
}

LoadDisplayDlg::~LoadDisplayDlg()
{
    delete ui;
}

void LoadDisplayDlg::SetCoverRect(const QRect &rect)
{
    m_CoverRect = rect;
    setGeometry(rect);
}

void LoadDisplayDlg::setPersent(int mPos)
{
    // Disconnecting first keeps the stopped animation from calling HideWidget; after the delete
    // the QPointer reads null, so a later maximum starts a fresh fade.
    if (mPos != m_MaxPos && m_FadeOut) {
        // A new transfer began while the last one faded: it must stay shown.
        disconnect(m_FadeOut, nullptr, this, nullptr);
        m_FadeOut->stop();
        delete m_FadeOut;
        setWindowOpacity(1.0);
    }
    if (isHidden()) {
        // A fade-out leaves the opacity at 0: an invisible layer on top
        // would still take the clicks meant for the window.
        if (!m_FadeOut)
            setWindowOpacity(1.0);
        show();
    }
    ui->QLoading_widget->setPersent(mPos);
    m_HideTimer.start(CurrentTimings().overlayGiveUpMs);
    if (mPos == m_MaxPos) {
        // Repeated maximum positions during a fade leave it running; DeleteWhenStopped frees the
        // animation once it finishes.
        if (!m_FadeOut) {
            m_FadeOut = new QPropertyAnimation(this, "windowOpacity", this);
            m_FadeOut->setDuration(CurrentTimings().overlayFadeOutMs);
            m_FadeOut->setStartValue(1.0);
            m_FadeOut->setEndValue(0.0);
            connect(m_FadeOut, &QPropertyAnimation::finished, this, &LoadDisplayDlg::HideWidget);
            m_FadeOut->start(QAbstractAnimation::DeleteWhenStopped);
        }
        m_HideTimer.stop();
    }
}

void LoadDisplayDlg::setMaxRange(int maxPos)
{
    m_MaxPos = maxPos;
    ui->QLoading_widget->setMaxRange(maxPos);
}

void LoadDisplayDlg::HideWidget()
{
    hide();
}

void LoadDisplayDlg::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0, 0, 0));
        painter.setPen(Qt::transparent);
        painter.setOpacity(0.6);
        painter.drawRect(0, 0, m_CoverRect.width(), m_CoverRect.height());
    }
    QDialog::paintEvent(event);
}
