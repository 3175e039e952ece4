#pragma once

// The row of eight toggles above the response graph that chooses which
// other outputs' curves the graph draws in grey (g_CurveShown).

#include <QWidget>

class myPushButton;

namespace Ui {
class Channel_LineDlg;
}

class Channel_LineDlg : public QWidget
{
    Q_OBJECT

public:
    explicit Channel_LineDlg(QWidget *parent = nullptr);
    ~Channel_LineDlg() override;

    // The selector has no texts; kept for the window's language change.
    void RetranslateUi();

    myPushButton *Button(int output) const;

signals:
    void updateEQMap();

private slots:
    void SLOT_Btn_Clicked();

private:
    Ui::Channel_LineDlg *ui;
    myPushButton *m_buttons[8] = {};
    QString m_folder;
};
