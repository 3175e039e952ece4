/*
 * Renders screenshots of the preset menu and the machine-preset dialogs as PNG files.
 * RenderPresetScreens drives each shot in turn: it sets the global link flag, the slot names and
 * the current preset in the shared state, builds a widget, lets events settle, grabs the widget,
 * doubles its size and saves it. At the end it puts back the link flag it found. Face paints a cut
 * of the themed main-window image behind embedded widgets, so they appear where they sit in the
 * window. menuShot paints an open popup menu onto that backdrop.
 */
#include "presets_gallery.h"

#include "mcupreset_load_save_dlg.h"
#include "mcupresetdlg.h"
#include "presetfilebtn.h"
#include "savedlg.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"
#include "linkstate.h"
#include "sharedstate.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

namespace {

// The window's face behind the widgets, so they are seen where they sit.
class Face : public QWidget
{
public:
    // Loads the face image for the chosen language from the theme path. part is the rectangle of
    // that image this widget shows, and the widget's size is fixed to it, so children are placed
    // at their window coordinates minus part's origin.
    Face(bool english, const QRect &part)
        : m_face(g_ThemePath + (english ? QStringLiteral("Face/EN_Main") : QStringLiteral("Face/CH_Main")))
        , m_part(part)
    {
        setFixedSize(part.size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Draws only m_part of the face image into the widget's rect, which has part's size
        // because the size was fixed to it.
        QPainter(this).drawPixmap(rect(), m_face, m_part);
    }

private:
    QPixmap m_face;
    QRect m_part;
};

// Builds a zero-filled NAME_SIZE GBK buffer before taking the lock, so the lock is held only for
// the copy into the 1-based slot.
void setSlotName(int slot, const QString &name)
{
    uint8_t bytes[NAME_SIZE] = {};
    QStringToGBKBuf(bytes, NAME_SIZE, name);
    SharedStateLock lock;
    std::memcpy(g_MCUPreset[slot - 1].group_name, bytes, NAME_SIZE);
}

// Everything shown in the test pictures after layout and style.
void settle()
{
    // Runs the event loop several times, because handling one batch of events can post more, such
    // as layout requests, for a later pass.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QImage scaled(const QImage &image)
{
    // Doubles width and height with nearest-pixel sampling: a 360x160 strip becomes 720x320 with
    // sharp edges.
    return image.scaled(image.size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
}

QString menuShot(const QString &path, bool english, bool linked)
{
    // Sets the global link flag before the button is built; RenderPresetScreens restores the
    // caller's value at its end.
    g_USBLinked = linked;
    // The top strip of the window around the "File" button.
    const QRect part(100, 0, 360, 160);
    Face window(english, part);
    auto *btn = new PresetFileBtn(&window);
    // Places the button at its window position (142,5) shifted by the strip's origin (100,0),
    // which is (42,5) inside the Face.
    btn->setGeometry(142 - part.x(), 5 - part.y(), 50, 20);
    btn->setText(english ? QStringLiteral("File") : QStringLiteral("文件"));
    btn->SetDeviceActionsEnabled(linked);
    window.show();
    settle();
    QMenu *menu = btn->Menu();
    // Opens the menu just below the button in global coordinates, then makes its second action
    // active so its highlighted style shows.
    menu->popup(btn->mapToGlobal(QPoint(0, btn->height())));
    menu->setActiveAction(menu->actions().at(1));
    settle();

    // window.grab() leaves out the separate popup window, so the menu's own grab is painted at its
    // position mapped back into the window.
    QImage shot = window.grab().toImage();
    {
        QPainter p(&shot);
        p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    // Hides the menu before the Face, and the button with it, goes out of scope.
    menu->hide();
    scaled(shot).save(path);
    return path;
}

} // namespace

QStringList RenderPresetScreens(const QString &outDir, bool english)
{
    QDir().mkpath(outDir);
    QStringList written;
    // Remembers the link flag, because the shots change it and it is restored before returning.
    const uint8_t wasLinked = g_USBLinked;

    written << menuShot(outDir + QStringLiteral("/filemenu.png"), english, false);
    written << menuShot(outDir + QStringLiteral("/filemenu-linked.png"), english, true);

    // Named slots, slot 2 the current one; 3 and 5 empty.
    g_USBLinked = 1;
    // Six names for slots 1 to 6 in order. The null QStrings give slots 3 and 5 no name.
    // names.at(slot - 1) needs MCU_PRESET_COUNT to be at most six.
    const QStringList names{ QStringLiteral("Rock"), QStringLiteral("Jazz 爵士"), QString(),
                             QStringLiteral("我的场景"), QString(), QStringLiteral("Bass Boost 13") };
    for (int slot = 1; slot <= MCU_PRESET_COUNT; ++slot)
        setSlotName(slot, names.at(slot - 1));
    {
        SharedStateLock lock;
        // Marks slot 2 as current, so the load dialog shows it selected.
        g_SysData.cur_preset = 2;
    }
    {
        MCUPreset_Load_Save_Dlg slotDlg;
        slotDlg.SetDlgMode(MCUPreset_Load_Save_Dlg::ModeLoad);
        slotDlg.show();
        settle();
        const QString path = outDir + QStringLiteral("/slots.png");
        scaled(slotDlg.grab().toImage()).save(path);
        written << path;
    }
    {
        const QRect part(380, 20, 140, 50);
        Face window(english, part);
        auto *panel = new MCUPresetDlg(&window);
        // The panel's window position (390,29) becomes (10,9) inside the 140x50 strip that starts
        // at (380,20).
        panel->setGeometry(390 - part.x(), 29 - part.y(), 122, 32);
        window.show();
        settle();
        const QString path = outDir + QStringLiteral("/panel.png");
        scaled(window.grab().toImage()).save(path);
        written << path;
    }
    {
        SaveDlg name;
        name.SetPresetNo(4);
        name.show();
        settle();
        const QString path = outDir + QStringLiteral("/name.png");
        scaled(name.grab().toImage()).save(path);
        written << path;
    }
    {
        // The toolkit's own file dialog, as the menu's "load" runs it where
        // the platform has none of its own, over a folder of presets.
        QTemporaryDir folder;
        // Creates three empty preset files in the temporary folder so the dialog's list has
        // entries; the folder and its files are removed when the scope ends.
        for (const char *name : { "Rock.tqds", "Jazz 爵士.tqds", "我的场景.tqds" }) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
        }
        QFileDialog chooser(nullptr, QCoreApplication::translate("PresetFileBtn", "打开电脑上的场景文件"),
                            folder.path(), g_SingleFilter);
        // Forces Qt's widget-based dialog so it can be grabbed like any other widget.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.show();
        // The folder is read in a thread of the dialog's own.
        QEventLoop wait;
        // Waits 400 ms in a local loop instead of calling settle(), which gives that thread time
        // to fill the list before the grab.
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        const QString path = outDir + QStringLiteral("/fileopen.png");
        chooser.grab().save(path);
        written << path;
    }
    g_USBLinked = wasLinked;
    return written;
}
