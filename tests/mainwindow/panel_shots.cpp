// The top bar panels and the loading overlay over the window's background,
// for a look under Xvfb or offscreen:
//   panel_shots OUTDIR [--english]
// writes topbar.png (the top strip), source.png and gain.png (the two
// panels, three times the size), gain-off.png (volume off, muted) and
// overlay.png.

#include "imageedit.h"
#include "inputsourcedlg.h"
#include "loaddisplaydlg.h"
#include "maingain_dlg.h"

#include "globals.h"
#include "language.h"
#include "resources.h"
#include "theme.h"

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
        setFixedSize(1280, 730);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawPixmap(rect(), m_face);
    }

private:
    QPixmap m_face;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    InitVx9Resources();
    LoadTheme(0);
    if (english)
        SetLanguage::instance()->setLanguage(1);
    QDir().mkpath(out);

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
    app.processEvents();

    window.grab(QRect(0, 0, 1280, 80)).save(out + QStringLiteral("/topbar.png"));
    const auto zoomed = [&](const QRect &r, const QString &name) {
        const QPixmap part = window.grab(r);
        part.scaled(part.size() * 3, Qt::KeepAspectRatio, Qt::FastTransformation).save(out + name);
    };
    zoomed(QRect(200, 26, 200, 44), QStringLiteral("/source.png"));
    zoomed(QRect(740, 26, 440, 44), QStringLiteral("/gain.png"));
    ImageEdit::Write([](GroupData &, SysData &sys) {
        sys.master_volume[2] = 0;
        sys.sound_on = 0;
    });
    gain->RefreshFromData();
    zoomed(QRect(740, 26, 440, 44), QStringLiteral("/gain-off.png"));

    LoadDisplayDlg overlay;
    overlay.SetCoverRect(QRect(QPoint(0, 0), window.size()));
    overlay.setMaxRange(21);
    overlay.setPersent(8);
    app.processEvents();
    QImage shot = window.grab().toImage();
    {
        QPainter p(&shot);
        p.drawPixmap(0, 0, overlay.grab());
    }
    shot.save(out + QStringLiteral("/overlay.png"));
    return 0;
}
