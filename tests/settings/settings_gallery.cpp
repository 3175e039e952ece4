// The options menu, its dialogs, the password dialog and the lock notice
// with the real skin (vx9-screenshots --scene settings); writes, in one
// language: menu-LANG.png (the menu open under its button),
// about-LANG.png (linked), bootsource-LANG.png and password-LANG.png (a
// code typed, masked). The lock notice is pictured over the real window
// (the window scene).

#include "settings_gallery.h"

#include "aboutdlg.h"
#include "defaultsourcedlg.h"
#include "encrypwd_dlg.h"
#include "optionsmenubtn.h"

#include "globals.h"
#include "language.h"
#include "linkstate.h"
#include "resources.h"
#include "sharedstate.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

// The main window's background, on which the button and the notice sit.
class Face : public QWidget
{
public:
    Face()
    {
        setFixedSize(1280, 730);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QString face = IsEnglishUi() ? QStringLiteral("Face/EN_Main") : QStringLiteral("Face/CH_Main");
        QPainter(this).drawPixmap(rect(), QPixmap(g_ThemePath + face));
    }
};

void waitExposed(QWidget *w)
{
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("%s not exposed", w->metaObject()->className());
}

QPixmap shown(QWidget &w)
{
    w.show();
    waitExposed(&w);
    QCoreApplication::processEvents();
    return w.grab();
}

} // namespace

QStringList RenderSettingsGallery(const QString &out, bool english)
{
    QStringList files;
    const int language = english ? 1 : 2;
    g_Language = language;
    SetLanguage::instance()->setLanguage(language);
    const QString suffix = english ? QStringLiteral("-en.png") : QStringLiteral("-zh.png");
    bool ok = true;
    const auto save = [&](const QPixmap &p, const QString &name) {
        const QString file = out + QLatin1Char('/') + name + suffix;
        if (p.save(file))
            files.append(file);
        else
            ok = false;
    };

    {
        Face window;
        OptionsMenuBtn button(&window);
        button.setGeometry(202, 5, 50, 20);
        button.setText(QCoreApplication::translate("NVQ370", "选项"));
        window.show();
        waitExposed(&window);
        button.Menu()->popup(button.mapToGlobal(QPoint(0, button.height())));
        waitExposed(button.Menu());
        QCoreApplication::processEvents();
        QPixmap strip = window.grab(QRect(0, 0, 480, 200));
        QPainter(&strip).drawPixmap(button.Menu()->pos() - window.pos(), button.Menu()->grab());
        save(strip, QStringLiteral("menu"));
        button.Menu()->hide();
    }
    {
        {
            SharedStateLock lock;
            g_DevVersion = g_McuVersion;
        }
        g_USBLinked = 1;
        AboutDlg about;
        save(shown(about), QStringLiteral("about"));
        g_USBLinked = 0;
    }
    {
        DefaultSourceDlg source;
        save(shown(source), QStringLiteral("bootsource"));
    }
    {
        EncryPwd_Dlg password;
        password.show();
        waitExposed(&password);
        auto *edit = password.findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Ab3xY9"));
        save(shown(password), QStringLiteral("password"));
    }
    return ok ? files : QStringList();
}
