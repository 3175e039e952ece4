#include "msgbox_gallery.h"

#include "msgpresenter.h"
#include "numspin.h"
#include "qmsgbox.h"

#include <QCoreApplication>
#include <QDir>

QStringList RenderMessageBoxes(const QString &dir)
{
    // Texts as the program shows them, translated in the context of the
    // screen that shows them.
    const struct {
        const char *name;
        const char *context;
        const char *text;
        int kind;
        int buttons;
    } boxes[] = {
        { "warn-ok", "NVQ370", "未找到设备！", MsgKind_Warn, MsgBtn_OK },
        { "warn-okcancel", "NVQ370", "确认重置所有均衡？", MsgKind_Warn, MsgBtn_OKCancel },
        { "warn-yesno", "OptionsMenuBtn", "是否恢复出厂设置？", MsgKind_Warn, MsgBtn_YesNo },
        { "info-ok", "PresetFileBtn", "保存整机场景成功！", MsgKind_Info, MsgBtn_OK },
        { "info-yesno", "NVQ370", "是否锁定输出配置?", MsgKind_Info, MsgBtn_YesNo },
        { "info-cleardefault", "NVQ370", "输出配置清空或恢复默认", MsgKind_Info, MsgBtn_ClearDefaultCancel },
        { "error-ok", "UpgradeDlg", "固件文件中的映像不完整！", MsgKind_Error, MsgBtn_OK },
        { "upgradefail", "NVQ370", "固件更新失败", MsgKind_UpgradeFail, MsgBtn_OK },
        { "upgradesuccess", "NVQ370", "固件更新完成！", MsgKind_UpgradeSuccess, MsgBtn_OK },
        { "closeusb", "NVQ370", "USB连接已断开！", MsgKind_CloseUSB, MsgBtn_OK },
    };
    QDir().mkpath(dir);
    QStringList files;
    for (const auto &b : boxes) {
        // Shown without its modal loop, so no auto-close either.
        QMsgBox box(nullptr, QCoreApplication::translate(b.context, b.text), b.kind, b.buttons, 0);
        box.show();
        QCoreApplication::processEvents();
        const QString file = QDir(dir).filePath(QLatin1String(b.name) + QStringLiteral(".png"));
        if (box.grab().save(file))
            files << file;
        box.hide();
    }

    // The spin boxes' range warning, the toolkit's own box, as a delay box
    // raises it for a value from outside its range.
    {
        const QString file = QDir(dir).filePath(QStringLiteral("range.png"));
        const ScopedMsgPresenter grab([&](QDialog &dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            if (dialog.grab().save(file))
                files << file;
            dialog.hide();
            return int(QDialog::Accepted);
        });
        NumSpin delay;
        delay.setSpinRange(0, 960);
        delay.setValueType(NumType_DelayMS);
        delay.setSpinValue(1200);
    }
    return files;
}
