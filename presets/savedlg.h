#pragma once

#include "dialogdrag.h"
#include "presetedit.h"

#include <QDialog>
#include <QString>
#include <cstdint>

namespace Ui {
class SaveDlg;
}

// The name an accepted SaveDlg leaves: GBK, NUL-padded, the last byte 0.
// UI thread only.
extern uint8_t g_EnteredPresetName[PresetEdit::kNameBufSize];

// Asks for the name of a machine preset slot: at most 13 GBK bytes, not
// empty. Accepting fills g_EnteredPresetName.
class SaveDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SaveDlg(QWidget *parent = nullptr);
    ~SaveDlg() override;

    void SetPresetNo(int slot);

public slots:
    void SLOT_CheckEditLimit(QString str);
    void on_QB_next_clicked();
    void on_QB_skip_clicked();
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::SaveDlg *ui;
    QString mName;
    QString mEditText;
    DialogDrag mDrag;
};
