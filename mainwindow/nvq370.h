#pragma once

#include <QDialog>

class MainGain_Dlg;

// The program's top-level window. Stand-in until the panels exist: a
// frameless 1280x730 window titled with the product name.
class NVQ370 : public QDialog
{
    Q_OBJECT
public:
    explicit NVQ370(QWidget *parent = nullptr);
    ~NVQ370() override;

    MainGain_Dlg *MainGainPanel() const { return m_pMainGain; }
    MainGain_Dlg *m_pMainGain = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Meter answers leave source, volumes and sound-on alone for 800 ms.
    void Hold_LampSync();

public slots:
    void SLOT_AutoConnectUSB();
};

extern NVQ370 *g_MainWnd;
