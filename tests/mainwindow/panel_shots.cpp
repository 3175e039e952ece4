/*
 * Renders screenshots of the top bar's input-source and master-volume panels and of the loading
 * overlay. It writes a known source, volume and sound state into the device image through
 * ImageEdit::Write. It then places the real panels at fixed geometries on a Face widget that
 * paints the theme's main background, and runs the event loop once so everything paints before the
 * grabs. After the image is switched to volume 0 with the sound off, the gain panel is refreshed
 * and captured again. The overlay is grabbed on its own and drawn over a full-window grab, and
 * each PNG that saves is added to the returned list.
 */
#include "panel_shots.h"

#include "comboxbtn.h"
#include "imageedit.h"
#include "inputsourcedlg.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"
#include "popupshot.h"

#include "globals.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

namespace {

class Face : public QWidget
{
public:
    explicit Face(bool english)
        : m_face(g_ThemePath + (english ? QStringLiteral("Face/EN_Main") : QStringLiteral("Face/CH_Main")))
    {
        // The size fixes the area that every grab below measures from, including the 1280-wide top
        // strip.
        setFixedSize(1280, 730);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The pixmap is stretched to the whole widget rect, whatever its own size.
        QPainter(this).drawPixmap(rect(), m_face);
    }

private:
    QPixmap m_face;
};

} // namespace

QStringList RenderPanelShots(const QString &dir, bool english)
{
    QDir().mkpath(dir);
    QStringList files;
    const auto save = [&](const QPixmap &shot, const QString &name) {
        const QString file = QDir(dir).filePath(name);
        // Only files that saved are listed, so a short list tells the caller that a save failed.
        if (shot.save(file))
            files << file;
    };

    ImageEdit::Write([](GroupData &, SysData &sys) {
        sys.source = 2;
        sys.master_volume[2] = 54;
        sys.sound_on = 1;
    });

    Face window(english);
    auto *gain = new MainGain_Dlg(&window);
    gain->setGeometry(777, 33, 383, 38);
    auto *source = new InputSourceDlg(&window);
    source->setGeometry(230, 32, 160, 33);
    gain->RefreshFromData();
    source->ShowSource();
    window.show();
    // One pass of the event loop lets the shown window and its child panels lay out and paint
    // before they are grabbed.
    QApplication::processEvents();

    save(window.grab(QRect(0, 0, 1280, 80)), QStringLiteral("topbar.png"));
    const auto zoomed = [&](const QRect &r, const QString &name) {
        const QPixmap part = window.grab(r);
        // Fast (nearest) scaling keeps the pixels sharp; a 200×44 region becomes 600×132.
        save(part.scaled(part.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation), name);
    };
    zoomed(QRect(200, 26, 200, 44), QStringLiteral("source.png"));
    if (auto *list = source->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"))) {
        save(QPixmap::fromImage(ShotWithPopups(&window, { OpenList(list) }, QRect(0, 0, 640, 160))),
             QStringLiteral("source-list.png"));
        // Closes the list so that the later gain grabs show the panel without the popup over it.
        list->hidePopup();
    }
    zoomed(QRect(740, 26, 440, 44), QStringLiteral("gain.png"));
    ImageEdit::Write([](GroupData &, SysData &sys) {
        sys.master_volume[2] = 0;
        sys.sound_on = 0;
    });
    // Re-reads the image so the next grab shows volume 0 with the sound off instead of the earlier
    // 54.
    gain->RefreshFromData();
    zoomed(QRect(740, 26, 440, 44), QStringLiteral("gain-off.png"));

    LoadDisplayDlg overlay;
    overlay.SetCoverRect(QRect(QPoint(0, 0), window.size()));
    overlay.setMaxRange(21);
    overlay.setPersent(8);
    QApplication::processEvents();
    QPixmap shot = window.grab();
    {
        QPainter p(&shot);
        // The overlay has no parent, so window.grab() does not contain it; it is painted over the
        // window grab here.
        p.drawPixmap(0, 0, overlay.grab());
    }
    save(shot, QStringLiteral("overlay.png"));
    return files;
}
