#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace Ui {
class NoPowerFrom;
}

// A dark notice over the main window while the device is locked: unlock it
// with the phone app, or type the unlock code (accesscode.h) into the hidden
// entry behind the model line. A countdown announces that the USB link will
// be dropped; the owner drops it on USB_Closed(). No screen shows it yet.
class NoPowerFrom : public QWidget
{
    Q_OBJECT
public:
    explicit NoPowerFrom(QWidget *parent = nullptr);
    ~NoPowerFrom() override;

    void RetranslateUi();
    void StartCountDown();
    void StopCountDown();

    int RemainingSeconds() const { return m_nSeconds; }
    bool CountingDown() const { return m_pTimer->isActive(); }

    static constexpr int CountDownSeconds = 30;
    // The top strip stays clear from here on, over the window's own buttons.
    static constexpr int TopStripEndX = 1111;
    static constexpr int TopStripHeight = 40;

signals:
    void USB_Closed();

private slots:
    void SLOT_CountDown_Func();
    void SLOT_CheckPWDEdit(QString mPwd);
    void SLOT_LabelModel_Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::NoPowerFrom *ui;
    QTimer *m_pTimer;
    int m_nSeconds = CountDownSeconds;
    QString m_baseText;
};
