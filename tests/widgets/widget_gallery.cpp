// A window with every control of the widget set in its states, for looking
// at under Xvfb:  widget_gallery OUT.png [--skin] [--english]
// Without --skin the controls use pictures drawn here (one colour per
// state, labelled); with it, the compiled-in theme. --english loads the
// compiled-in English translation.

#include "comboxbtn.h"
#include "custombutton.h"
#include "mypushbutton.h"
#include "numspin.h"
#include "pixmapslider.h"
#include "qcustomprogressbar.h"
#include "qmsgbox.h"
#include "testpictures.h"

#include "language.h"
#include "resources.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

TestPictures *g_pictures = nullptr;

void picture(const QString &name, int w, int h, const QColor &colour, const QString &label = QString())
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    if (!label.isEmpty()) {
        QFont f;
        f.setPixelSize(qMax(7, qMin(h - 6, 10)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, label);
    }
    p.end();
    g_pictures->save(name, image);
}

void ring(const QString &name, const QColor &colour)
{
    QImage image(260, 260, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 22));
    p.drawEllipse(QRectF(14, 14, 232, 232));
    p.end();
    g_pictures->save(name, image);
}

void drawTestTheme()
{
    picture("Button/Btn_Normal", 64, 24, QColor("#505a64"), "normal");
    picture("Button/Btn_Focus", 64, 24, QColor("#3a7bd5"), "hover");
    picture("Button/Btn_Sel", 64, 24, QColor("#2e9e4f"), "selected");
    picture("Button/Btn_SelFocus", 64, 24, QColor("#8cc63f"), "sel+hover");
    picture("Button/Btn_Disable", 64, 24, QColor("#3a3a3a"), "disabled");
    picture("Button/Btn_DisableSel", 64, 24, QColor("#5a4a3a"), "dis+sel");
    picture("Output/SLGAINBack", 200, 20, QColor("#30363c"));
    picture("Output/SLGAINBack2", 200, 20, QColor("#2f8fdc"));
    picture("Output/Out_Gain_Thumb", 24, 19, QColor("#d0d0d0"));
    picture("Output/Out_Gain_Thumb_F", 24, 19, QColor("#ffb000"));
    picture("Output/EQ2", 22, 140, QColor("#30363c"));
    picture("Output/EQ", 22, 140, QColor("#2f8fdc"));
    picture("Output/EQ_Thumb", 18, 25, QColor("#d0d0d0"));
    picture("Output/EQ_Thumb_F", 18, 25, QColor("#ffb000"));
    picture("MixInput/Mix_SL_Disable_Normal", 336, 26, QColor("#3a3a3a"));
    picture("MixInput/Mix_SL_Disable_Focus", 336, 26, QColor("#555555"));
    picture("MixInput/Mix_thumb_Disable", 25, 18, QColor("#777777"));
    picture("Public/InputSource_Normal", 81, 20, QColor("#404850"));
    picture("Public/InputSource_Focus", 81, 20, QColor("#3a7bd5"));
    picture("MsgBox/Info_ico", 64, 64, QColor("#3a7bd5"), "Info");
    picture("MsgBox/Warn_ico", 64, 64, QColor("#d59a3a"), "Warn");
    ring("Processbar/progress_back.png", QColor("#3a3f44"));
    ring("Processbar/progress_front.png", QColor("#2f8fdc"));
}

QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    l->setStyleSheet("color:#c8d0d8; background:transparent");
    return l;
}

void enter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

QString p(const QString &name)
{
    return g_ThemePath + name;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery.png");
    const bool skin = app.arguments().contains(QStringLiteral("--skin"));
    const bool english = app.arguments().contains(QStringLiteral("--english"));
    InitVx9Resources();
    LoadTheme(0);
    if (english)
        SetLanguage::instance()->setLanguage(1);
    std::unique_ptr<TestPictures> pictures;
    if (!skin) {
        pictures.reset(new TestPictures);
        g_pictures = pictures.get();
        drawTestTheme();
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("VX-9 widgets"));
    window.setStyleSheet("QWidget#gallery{background:#1e2328}");
    window.setObjectName("gallery");
    auto *grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(12);
    int row = 0;

    // myPushButton: the six pictures and the fallback without pictures.
    grid->addWidget(caption("myPushButton"), row, 0);
    const char *states[] = { "normal", "hover", "selected", "sel+hover", "disabled", "dis+sel", "no pictures" };
    for (int i = 0; i < 7; ++i) {
        auto *b = new myPushButton;
        if (i < 6)
            b->setPixmaps(p(skin ? "Button/LinkUSB_Normal" : "Button/Btn_Normal"),
                          p(skin ? "Button/LinkUSB_Focus" : "Button/Btn_Focus"),
                          p(skin ? "Button/LinkUSB_Sel" : "Button/Btn_Sel"),
                          p(skin ? "Button/LinkUSB_SelFocus" : "Button/Btn_SelFocus"),
                          skin ? QString() : p("Button/Btn_Disable"),
                          skin ? QString() : p("Button/Btn_DisableSel"));
        else
            b->setFixedSize(64, 24);
        if (skin || i == 6)
            b->setTexts(QStringLiteral("CH%1").arg(i + 1));
        if (i == 1 || i == 3)
            enter(b);
        if (i == 2 || i == 3 || i == 5)
            b->setSelected(true, false);
        if (i == 4 || i == 5)
            b->setEnabled(false);
        auto *cell = new QVBoxLayout;
        cell->addWidget(b);
        cell->addWidget(caption(states[i]));
        grid->addLayout(cell, row, i + 1);
    }
    ++row;

    // PixmapSlider: horizontal at 0 / middle / top (focused look), vertical.
    grid->addWidget(caption("PixmapSlider"), row, 0);
    auto *sliders = new QHBoxLayout;
    for (int v : { 0, 300, 600 }) {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("Output/SLGAINBack"), p("Output/SLGAINBack2"));
        s->setHandlePixmaps(p("Output/Out_Gain_Thumb"), p(skin ? "Output/Out_Gain_Thumb" : "Output/Out_Gain_Thumb_F"));
        s->setMargins(11, 4, 0, 4);
        s->setRange(0, 600);
        s->setValue(v);
        if (v == 600) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(s->handleCentre(v), 10), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(s, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(s->handleCentre(v), 10), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(s, &release);
        }
        auto *cell = new QVBoxLayout;
        cell->addWidget(s);
        cell->addWidget(caption(v == 600 ? "600 (pressed: focused handle)" : QString::number(v)));
        sliders->addLayout(cell);
    }
    for (int v : { 480, 600, 720 }) {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("Output/EQ2"), p("Output/EQ"));
        s->setHandlePixmaps(p("Output/EQ_Thumb"), p("Output/EQ_Thumb"));
        s->setMargins(2, 3, 0, 3);
        s->setRange(480, 720);
        s->setValue(v);
        auto *cell = new QVBoxLayout;
        cell->addWidget(s, 0, Qt::AlignHCenter);
        cell->addWidget(caption(QString::number(v)));
        sliders->addLayout(cell);
    }
    grid->addLayout(sliders, row, 1, 1, 7);
    ++row;
    {
        auto *s = new PixmapSlider;
        s->setGroovePixmaps(p("MixInput/Mix_SL_Disable_Normal"), p("MixInput/Mix_SL_Disable_Focus"));
        s->setHandlePixmaps(p("MixInput/Mix_thumb_Disable"), p("MixInput/Mix_thumb_Disable"));
        s->setMargins(0, 3, 0, 0);
        s->setRange(0, 100);
        s->setValue(40);
        s->setDisabledLook(true);
        grid->addWidget(caption("disabled mixer row, 40"), row, 0);
        grid->addWidget(s, row, 1, 1, 4);
        ++row;
    }

    // NumSpin: a value of each screen kind; the last one has the focus.
    grid->addWidget(caption("NumSpin"), row, 0);
    struct K { int kind, min, max; double step; int offset, raw; const char *special; const char *what; };
    const K kinds[] = {
        { NumType_Q, 0, 295, 1, 0, 95, nullptr, "Q" },
        { NumType_EQGain, 480, 720, 10, 600, 605, nullptr, "EQ gain" },
        { NumType_CHVolume, 0, 600, 10, 600, 455, "关闭", "volume" },
        { NumType_CHVolume, 0, 600, 10, 600, 0, "关闭", "volume min" },
        { NumType_DelayMS, 0, 960, 0, 0, 48, nullptr, "ms" },
        { NumType_DelayCM, 0, 960, 0, 0, 48, nullptr, "cm" },
        { NumType_DelayInch, 0, 960, 0, 0, 960, nullptr, "inch" },
        { NumType_HLFreq, 20, 20000, 0, 0, 1000, nullptr, "HL freq" },
        { NumType_MainVol, 0, 66, 1, 60, 59, "关闭", "master" },
        { NumType_BassPhase, 20, 200, 0, 20, 65, nullptr, "bass phase" },
        { NumType_NoiseGate, 0, 80, 1, 120, 40, nullptr, "noise gate" },
    };
    auto *spins = new QGridLayout;
    NumSpin *focused = nullptr;
    int col = 0;
    for (const K &k : kinds) {
        auto *s = new NumSpin;
        s->setFixedSize(70, 22);
        s->setSpinRange(k.min, k.max);
        s->setValueType(k.kind);
        if (k.step)
            s->setStep(k.step);
        s->setOffset(k.offset);
        if (k.special)
            s->setSpecialValueText(NumSpin::tr(k.special));
        s->setSpinValue(k.raw);
        s->setStyleSheet("color:#e0e6ec; background:#2a3036");
        spins->addWidget(s, 0, col);
        spins->addWidget(caption(k.what), 1, col);
        focused = s;
        ++col;
    }
    grid->addLayout(spins, row, 1, 1, 7);
    ++row;

    grid->addWidget(caption("NumLabel"), row, 0);
    auto *normalLabel = new NumLabel;
    normalLabel->setText(QStringLiteral("normal #666"));
    normalLabel->showNormalColor();
    auto *focusLabel = new NumLabel;
    focusLabel->setText(QStringLiteral("focus #F00"));
    focusLabel->showFocusColor();
    grid->addWidget(normalLabel, row, 1);
    grid->addWidget(focusLabel, row, 2);
    ++row;

    // ComBoxBtn: normal, hover, disabled, and one with its list open.
    grid->addWidget(caption("ComBoxBtn"), row, 0);
    ComBoxBtn *openBox = nullptr;
    const char *comboStates[] = { "normal", "hover", "disabled", "one item", "list open" };
    for (int i = 0; i < 5; ++i) {
        auto *c = new ComBoxBtn;
        c->setPixmaps(g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Normal",
                      g_ThemeSubPaths[THEME_PUBLIC] + "InputSource_Focus");
        if (i == 3)
            c->addItem(QStringLiteral("AUX"));
        else
            c->addItems({ QStringLiteral("高电平"), QStringLiteral("AUX"), QStringLiteral("蓝牙") });
        c->setStyleSheet(c->styleSheet() + "QComboBox QLineEdit{color:#ffffff;background:transparent;}");
        if (i == 1)
            enter(c);
        if (i == 2)
            c->setEnabled(false);
        if (i == 4)
            openBox = c;
        auto *cell = new QVBoxLayout;
        cell->addWidget(c);
        cell->addWidget(caption(comboStates[i]));
        grid->addLayout(cell, row, i + 1);
    }
    ++row;

    // CustomButton and the progress ring at 0, 25 and 70 per cent.
    grid->addWidget(caption("CustomButton"), row, 0);
    auto *hold = new CustomButton;
    hold->setText(QStringLiteral("+"));
    hold->setFixedSize(24, 24);
    grid->addWidget(hold, row, 1);
    ++row;
    grid->addWidget(caption("QCustomProgressbar"), row, 0);
    auto *rings = new QHBoxLayout;
    for (int v : { 0, 25, 70 }) {
        auto *r = new QCustomProgressbar;
        r->setFixedSize(260, 260);
        r->setPersent(v);
        auto *cell = new QVBoxLayout;
        cell->addWidget(r);
        cell->addWidget(caption(QStringLiteral("%1 of 100").arg(v)));
        rings->addLayout(cell);
    }
    grid->addLayout(rings, row, 1, 1, 5);

    window.move(10, 10);
    window.show();

    // Two message boxes beside the window, shown without their modal loop.
    QMsgBox clear(nullptr, english ? QStringLiteral("Clear the output configuration or restore its defaults?")
                                   : QStringLiteral("清空输出配置或恢复默认？"), MsgKind_Info, MsgBtn_ClearDefaultCancel, 0);
    clear.move(10, window.frameGeometry().bottom() + 20);
    clear.show();
    QMsgBox yesNo(nullptr, english ? QStringLiteral("Restore the factory settings?")
                                   : QStringLiteral("是否恢复出厂设置？"), MsgKind_Warn, MsgBtn_YesNo, 0);
    yesNo.move(370, window.frameGeometry().bottom() + 20);
    yesNo.show();

    focused->setFocus();
    QTimer::singleShot(300, [&] {
        openBox->popupTop();
        QTimer::singleShot(300, [&] {
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            const QPixmap own = window.grab();
            shot.save(out);
            own.save(QString(out).replace(QStringLiteral(".png"), QStringLiteral("-window.png")));
            app.quit();
        });
    });
    return app.exec();
}
