/*
 * Renders the time-alignment screens into images, each from a fixed device state. Each render
 * function first creates a KeepState, which copies the device image, the current channel, the
 * delay unit and both link-group arrays. The function then edits outputs or link groups, builds
 * and shows the widget, and grabs it. When the function returns, the KeepState destructor writes
 * everything back, so renders do not leak state into each other or into the caller.
 * SaveDelayGallery runs the renders in its table order and saves each one as a PNG.
 */
#include "delay_gallery.h"

#include "comboxbtn.h"
#include "delaydlg.h"
#include "delayform.h"
#include "delaylinkbutton.h"
#include "newdelaydlg.h"
#include "popupshot.h"
#include "singledelayform.h"
#include "ui_singledelayform.h"

#include "globals.h"
#include "language.h"
#include "imageedit.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// Keeps the image, the selection and the link groups of the caller.
class KeepState
{
public:
    // Read with an identity lambda hands the current group data back, which is stored as the copy.
    KeepState()
        : m_group(ImageEdit::Read([](const GroupData &cur, const SysData &) { return cur; }))
        , m_sys(ImageEdit::System())
        , m_channel(g_CurChannel)
        , m_unit(g_DelayUnit)
    {
        std::copy(g_EQLinkGroup, g_EQLinkGroup + OUTPUT_COUNT, m_eq);
        std::copy(g_DelayLinkGroup, g_DelayLinkGroup + OUTPUT_COUNT, m_delay);
    }
    ~KeepState()
    {
        // Write restores the group and system data in one call.
        ImageEdit::Write([this](GroupData &cur, SysData &sys) {
            cur = m_group;
            sys = m_sys;
        });
        g_CurChannel = m_channel;
        g_DelayUnit = m_unit;
        std::copy(m_eq, m_eq + OUTPUT_COUNT, g_EQLinkGroup);
        std::copy(m_delay, m_delay + OUTPUT_COUNT, g_DelayLinkGroup);
    }
    KeepState(const KeepState &) = delete;
    KeepState &operator=(const KeepState &) = delete;

private:
    GroupData m_group;
    SysData m_sys;
    int m_channel;
    int m_unit;
    int m_eq[OUTPUT_COUNT];
    int m_delay[OUTPUT_COUNT];
};

// The main window's background behind the panel's place (0, 148).
class PanelHost : public QWidget
{
public:
    // The face is chosen once, from IsEnglishUi at construction; a later language change does not
    // repaint a host that already exists.
    PanelHost()
        : m_face(g_ThemePath + (IsEnglishUi() ? QStringLiteral("Face/EN_Main") : QStringLiteral("Face/CH_Main")))
    {
        setFixedSize(221, 400);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Drawing at y = -148 moves the main window background up, so the part at (0, 148), where
        // the panel sits, lands at the host's origin.
        p.drawPixmap(QPoint(0, -148), m_face);
    }

private:
    QPixmap m_face;
};

// Element i sets output i's delay, cast to uint16_t; outputs past the vector's end keep their
// delay.
void setDelays(const QVector<int> &delays)
{
    for (int i = 0; i < delays.size(); ++i)
        ImageEdit::EditOutput(i, [&](OutputData &out) { out.delay = static_cast<uint16_t>(delays[i]); });
}

} // namespace

namespace {

QImage delayPanel(bool unitList)
{
    KeepState keep;
    ResetSpeakerTypes();
    // Output 0 gets fixed values so the panel shows known numbers.
    ImageEdit::EditOutput(0, [](OutputData &out) {
        out.delay = 48;
        out.gain = 555;
        out.mute = 1;
        out.phase = 0;
    });
    g_CurChannel = 0;
    PanelHost host;
    // The panel's parent is host, so it is destroyed with host when the function ends.
    auto *panel = new DelayDlg(&host);
    panel->setGeometry(0, 0, 221, 400);
    // As the window's channel selection does it: select, then refresh.
    panel->SelectChannel(0);
    panel->RefreshFromData();
    host.show();
    // Processing events lets the show and layout happen before the grab.
    QApplication::processEvents();
    QImage shot;
    if (unitList) {
        ComBoxBtn *list = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
        shot = ShotWithPopups(&host, { OpenList(list) });
        // The list is closed again before the host goes out of scope.
        list->hidePopup();
    } else {
        shot = host.grab().toImage();
    }
    host.hide();
    return shot;
}

} // namespace

QImage RenderDelayPanel()
{
    return delayPanel(false);
}

QImage RenderDelayUnitList()
{
    return delayPanel(true);
}

QImage RenderDelayDialog()
{
    KeepState keep;
    // Outputs 1 and 3 in one group, 5 to 7 in another.
    setDelays({ 0, 240, 48, 300, 0, 960, 900, 930 });
    // The delays are chosen so that members of each group differ: 240 and 300, and 960, 900 and
    // 930.
    const int groups[OUTPUT_COUNT] = { 0, 2, 0, 2, 0, 5, 5, 5 };
    std::copy(groups, groups + OUTPUT_COUNT, g_DelayLinkGroup);
    NewDelayDlg dialog;
    return ShownShot(&dialog);
}

QImage RenderDelayLinkMenu()
{
    KeepState keep;
    // Output 1 gets a group so its link button has a membership to show in the menu.
    g_DelayLinkGroup[1] = 3;
    NewDelayDlg dialog;
    dialog.show();
    QApplication::processEvents();
    DelayLinkButton *button = dialog.Row(1)->form()->QBtn_CH_DelayBTN;
    QMenu *menu = button->menu();
    // The menu opens just below the button's left edge, as a click would open it. A QMenu popup is
    // its own top-level window, so it is grabbed directly.
    menu->popup(button->mapToGlobal(QPoint(-2, button->height() + 2)));
    QApplication::processEvents();
    const QImage shot = menu->grab().toImage();
    menu->hide();
    dialog.hide();
    return shot;
}

QImage RenderDelayForm()
{
    KeepState keep;
    ImageEdit::EditOutput(2, [](OutputData &out) { out.delay = 300; });
    g_CurChannel = 2;
    // Milliseconds are set so the editor shows output 2's delay of 300 in that unit.
    g_DelayUnit = NumType_DelayMS;
    // No screen places the editor: it stands on the panels' ground colour.
    QWidget host;
    host.setFixedSize(570, 133);
    host.setAutoFillBackground(true);
    // The palette built from this colour fills the background, because autoFillBackground is set.
    host.setPalette(QColor("#1f1f1e"));
    auto *form = new DelayForm(&host);
    form->RefreshFromData();
    form->ShowUnit();
    return ShownShot(&host);
}

QStringList SaveDelayGallery(const QString &dir, const QString &tag)
{
    QDir().mkpath(dir);
    QStringList files;
    // The table fixes the render order. A render whose save fails is just left out of the returned
    // list.
    const struct {
        const char *name;
        QImage (*render)();
    } shots[] = {
        { "delay-panel", RenderDelayPanel },
        { "delay-unitlist", RenderDelayUnitList },
        { "delay-dialog", RenderDelayDialog },
        { "delay-linkmenu", RenderDelayLinkMenu },
        { "delay-form", RenderDelayForm },
    };
    for (const auto &shot : shots) {
        // For example, the name delay-panel with tag zh gives delay-panel-zh.png inside dir.
        const QString file = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(shot.name), tag));
        if (shot.render().save(file))
            files << file;
    }
    return files;
}
