#include "inputsourcedlg.h"
#include "ui_inputsourcedlg.h"

#include "globals.h"
#include "imageedit.h"
#include "valueranges.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// Selector index to source code; 0 stands for "no source".
uint8_t codeOfIndex(int index)
{
    return index >= 0 && index < INPUT_SOURCE_COUNT ? INPUT_SOURCE_CODES[index] : 0;
}

// Source code to selector index; -1 for a code that no item stands for.
int indexOfCode(int code)
{
    const auto *end = INPUT_SOURCE_CODES + INPUT_SOURCE_COUNT;
    const auto *at = std::find(INPUT_SOURCE_CODES, end, code);
    return at == end ? -1 : int(at - INPUT_SOURCE_CODES);
}

} // namespace

InputSourceDlg::InputSourceDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InputSourceDlg)
{
    ui->setupUi(this);
    InitDlg();
}

InputSourceDlg::~InputSourceDlg()
{
    delete ui;
}

void InputSourceDlg::InitDlg()
{
    const QString normal = g_ThemeSubPaths[THEME_PUBLIC] + QStringLiteral("InputSource_Normal");
    const QString hover = g_ThemeSubPaths[THEME_PUBLIC] + QStringLiteral("InputSource_Focus");
    ui->Qcom_InputSource->setPixmaps(normal, hover);
    ui->Qcom_MixerSource->setPixmaps(normal, hover);
}

void InputSourceDlg::on_Qcom_InputSource_currentIndexChanged(int index)
{
    // Only a user's choice arrives here: every programmatic change of the
    // selector blocks its signals. An index without a source (the emptied
    // list) is no choice.
    const uint8_t code = codeOfIndex(index);
    if (code == 0 || code == ImageEdit::Source())
        return;
    emit holdLampSync();
    ImageEdit::SetSource(code);
    emit sourceChosen();
}

void InputSourceDlg::ShowSource()
{
    // A code without an item (0, 4) shows no item: showing "high level"
    // would be wrong, and the user could then not choose it.
    const QSignalBlocker blocker(ui->Qcom_InputSource);
    ui->Qcom_InputSource->setCurrentIndex(indexOfCode(ImageEdit::Source()));
}

void InputSourceDlg::RetranslateUi()
{
    // Refilled without signals: nothing is written, and a choice made right
    // after the switch is taken like any other.
    {
        const QSignalBlocker sourceBlocker(ui->Qcom_InputSource);
        const QSignalBlocker mixerBlocker(ui->Qcom_MixerSource);
        ui->retranslateUi(this);
    }
    ShowSource();
}

void InputSourceDlg::ShowButtonSource(int position)
{
    static const int kIndexOfButton[] = { 2, 0, 3, 1 };
    const QSignalBlocker blocker(ui->Qcom_InputSource);
    ui->Qcom_InputSource->setCurrentIndex(position >= 0 && position < 4 ? kIndexOfButton[position] : 0);
}

void InputSourceDlg::on_Qcom_MixerSource_currentIndexChanged(int)
{
}

void InputSourceDlg::SLOT_Source_Changed()
{
    static const uint8_t kCodeOfButton[] = { 1, 3, 0, 2 };
    auto *button = qobject_cast<QPushButton *>(sender());
    const int position = m_SourceBtns.indexOf(button);
    if (position < 0 || position >= 4)
        return;
    for (QPushButton *other : qAsConst(m_SourceBtns)) {
        if (other != button && other->isChecked())
            other->setChecked(false);
    }
    emit holdLampSync();
    ImageEdit::SetSource(kCodeOfButton[position]);
    button->setChecked(true);
    emit sourceChosen();
}
