#include "outputs_gallery.h"

#include "ch_map_button.h"
#include "ch_outroute.h"
#include "imageedit.h"
#include "mixcontrol.h"
#include "mixinputdlg.h"
#include "mixroutewidget.h"
#include "popupshot.h"
#include "msg_linkch_dlg.h"

#include "conversions.h"
#include "deviceimage.h"
#include "globals.h"
#include "language.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <memory>

namespace {

// The window's background behind the strips, as the window paints it.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(const QRect &part) : m_part(part) { resize(part.size()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QString face = g_ThemePath + (IsEnglishUi() ? "Face/EN_Main" : "Face/CH_Main");
        const QPixmap whole = QPixmap(face).scaled(1280, 730);
        if (whole.isNull())
            p.fillRect(rect(), QColor("#2a2a28"));
        else
            p.drawPixmap(rect(), whole, m_part);
    }

private:
    QRect m_part;
};

// The window's strip row: 8 strips at the window's places, strip 2
// selected and strip 3 (its right partner) linked to it.
struct StripRow {
    std::unique_ptr<Backdrop> backdrop;
    CH_OutRoute *strips[OUTPUT_COUNT] = {};

    StripRow()
        : backdrop(new Backdrop(QRect(0, 30, 1280, 100)))
    {
        backdrop->setObjectName(QStringLiteral("OutputsGallery"));
        for (int i = 0; i < OUTPUT_COUNT; ++i) {
            strips[i] = new CH_OutRoute(backdrop.get());
            strips[i]->SetRouteID(i);
            strips[i]->setGeometry(16 + 162 * i, 55 - 30, 162, 61);
        }
        // What the window's selection and link highlight do.
        for (CH_OutRoute *s : strips)
            s->RefreshFromData();
        for (int i = 0; i < OUTPUT_COUNT; ++i)
            strips[i]->SetSelectedStyle(g_EQLinkGroup[i] == g_EQLinkGroup[g_CurChannel]);
        backdrop->show();
    }
};

void setUpImage()
{
    InitDefaultData();
    ResetLinkGroups();
    g_CurChannel = 2;
    // Output 0 front-left mid-tweeter, output 1 empty, the rest the default
    // map; 2 and 3 (rear full) linked.
    ImageEdit::ApplySpeakerType(0, SPK_FL_MT);
    ImageEdit::ApplySpeakerType(1, SPK_NULL);
    FindLRPairs();
    g_EQLinkGroup[3] = 2;
}

QString save(const QImage &image, const QString &dir, const QString &prefix, const char *name)
{
    const QString path = QDir(dir).filePath(prefix + QLatin1Char('-') + QLatin1String(name) + ".png");
    image.save(path);
    return path;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

QStringList RenderOutputsGallery(const QString &dir, const QString &prefix)
{
    QStringList files;
    QDir().mkpath(dir);
    setUpImage();

    {
        StripRow row;
        row.backdrop->move(0, 0);
        settle();
        files << save(row.backdrop->grab().toImage(), dir, prefix, "strips");

        // The type menu of output 1 (empty) with the front submenu open:
        // output 0's front-left mid-tweeter leaves only the front-left woofer
        // free on that side, and the front-right types are all free.
        CH_Map_Button *button = row.strips[1]->TypeButton();
        QImage menuShot;
        QTimer::singleShot(30, button, [&] {
            QMenu *menu = button->Menu();
            QMenu *front = menu->actions().at(1)->menu();
            // As the keyboard opens it, so the menu places it itself.
            menu->setActiveAction(menu->actions().at(1));
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &right);
            QTimer::singleShot(30, button, [&, menu, front] {
                menuShot = ShotWithPopups(row.backdrop.get(), { menu, front });
                front->close();
                menu->close();
            });
        });
        button->popupmenu();
        files << save(menuShot, dir, prefix, "typemenu");
    }

    {
        Msg_LinkCH_Dlg dlg;
        dlg.show();
        settle();
        files << save(dlg.grab().toImage(), dir, prefix, "linkdlg");
    }

    // The mixer of output 2 for a high-level and a Bluetooth source.
    ImageEdit::EditOutput(2, [](OutputData &o) {
        const uint8_t levels[MIX_COUNT] = { 30, 0, 100, 0, 64, 12, 0, 88, 0, 0, 0, 0, 0, 0, 100, 45 };
        std::copy(std::begin(levels), std::end(levels), std::begin(o.mix));
    });
    for (int source : { 1, 2 }) {
        ImageEdit::SetSource(uint8_t(source));
        MixInputDlg dlg;
        dlg.InitMixData();
        dlg.show();
        settle();
        files << save(dlg.grab().toImage(), dir, prefix, source == 1 ? "mixer-highlevel" : "mixer-bluetooth");
    }

    // The column of output 2's rows, which no screen creates, on the
    // mixer's ground colour.
    ImageEdit::SetSource(1);
    {
        QWidget host;
        host.setFixedSize(124, 520);
        host.setAutoFillBackground(true);
        host.setPalette(QColor("#1f1f1e"));
        auto *column = new MixRouteWidget(&host);
        column->move(10, 10);
        column->SetChannel(2);
        column->RefreshFromData();
        host.show();
        settle();
        files << save(host.grab().toImage(), dir, prefix, "mixroute");
    }
    return files;
}
