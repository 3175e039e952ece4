#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QTimer>

namespace Ui {
class LoadDisplayDlg;
}
class QPropertyAnimation;

// The dark layer with the progress ring that covers the main window while a
// bulk transfer runs. The window runs it modally; it hides itself at the
// transfer's last frame, after 3 s without progress, or when told to.
class LoadDisplayDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LoadDisplayDlg(QWidget *parent = nullptr);
    ~LoadDisplayDlg() override;

    void SetCoverRect(const QRect &rect);

public slots:
    void setPersent(int mPos);
    void setMaxRange(int maxPos);
    void HideWidget();

signals:
    void reseTopHint(bool);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::LoadDisplayDlg *ui;
    int m_MaxPos = 0;
    QRect m_CoverRect;
    QTimer m_HideTimer;
    QPointer<QPropertyAnimation> m_FadeOut;
};
