#include "loaddisplaydlg.h"
#include "qcustomprogressbar.h"
#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

// The loading overlay: how a transfer's progress shows and ends it, the
// give-up after a time without progress (3 s in the program, 1 s here), and
// that hiding ends the window's modal run.
class TstLoadDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transferEndsAfterItsLastFrame();
    void onlyTheMaximumEndsATransfer();
    void silenceHidesAndProgressShowsAgain();
    void strayValueAfterAFadeShowsAnOpaqueLayer();
    void hidingEndsTheModalRun_data();
    void hidingEndsTheModalRun();
    void darkensTheCoverRect();

private:
    QCustomProgressbar *ring() const { return m_dlg->findChild<QCustomProgressbar *>(QStringLiteral("QLoading_widget")); }
    LoadDisplayDlg *m_dlg = nullptr;
    int m_giveUpMs = 0;
};

void TstLoadDisplay::initTestCase()
{
    Timings t;
    t.overlayGiveUpMs = 1000;
    SetTimings(t);
    m_giveUpMs = t.overlayGiveUpMs;
}

void TstLoadDisplay::init()
{
    m_dlg = new LoadDisplayDlg;
    m_dlg->SetCoverRect(QRect(40, 40, 640, 400));
    QVERIFY(ring());
    QVERIFY(m_dlg->isHidden());
}

void TstLoadDisplay::cleanup()
{
    delete m_dlg;
    m_dlg = nullptr;
}

void TstLoadDisplay::transferEndsAfterItsLastFrame()
{
    m_dlg->setMaxRange(21);
    QCOMPARE(ring()->maxRange(), 21);
    for (int frame = 1; frame <= 20; ++frame) {
        m_dlg->setPersent(frame);
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(ring()->persent(), frame);
    }
    QElapsedTimer clock;
    m_dlg->setPersent(21);
    clock.start();
    QVERIFY(m_dlg->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isHidden(), 2000);
    // The fade takes its 200 ms; it is not cut short.
    QVERIFY2(clock.elapsed() >= CurrentTimings().overlayFadeOutMs - 10, qPrintable(QString::number(clock.elapsed())));
    // Nothing brings it back on its own: the give-up timer was stopped.
    QTest::qWait(m_giveUpMs + 300);
    QVERIFY(m_dlg->isHidden());
}

void TstLoadDisplay::onlyTheMaximumEndsATransfer()
{
    m_dlg->setMaxRange(5);
    m_dlg->setPersent(6);
    QTest::qWait(400);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->windowOpacity(), 1.0);
    m_dlg->setPersent(5);
    QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isHidden(), 2000);
}

void TstLoadDisplay::silenceHidesAndProgressShowsAgain()
{
    m_dlg->setMaxRange(50);
    m_dlg->setPersent(1);
    QTest::qWait(m_giveUpMs * 2 / 3);
    m_dlg->setPersent(2);   // restarts the give-up
    // Past the first value's give-up.
    QTest::qWait(m_giveUpMs / 2);
    QVERIFY(m_dlg->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isHidden(), 2 * m_giveUpMs);

    m_dlg->setPersent(3);
    QVERIFY(m_dlg->isVisible());
    QVERIFY(QApplication::activeModalWidget() != m_dlg);
    QCOMPARE(ring()->persent(), 3);
}

void TstLoadDisplay::strayValueAfterAFadeShowsAnOpaqueLayer()
{
    m_dlg->setMaxRange(2);
    m_dlg->setPersent(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_dlg->isHidden(), 2000);
    QCOMPARE(m_dlg->windowOpacity(), 0.0);
    // An invisible layer on top would swallow the window's clicks unseen.
    m_dlg->setMaxRange(9);
    m_dlg->setPersent(1);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_dlg->windowOpacity(), 1.0);
}

void TstLoadDisplay::hidingEndsTheModalRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("link lost") << "hide";
    QTest::newRow("last frame") << "progress";
    QTest::newRow("no progress until the give-up") << "silence";
}

void TstLoadDisplay::hidingEndsTheModalRun()
{
    QFETCH(QString, how);
    m_dlg->setMaxRange(3);
    QTimer::singleShot(50, m_dlg, [&] {
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), m_dlg);
        if (how == QLatin1String("hide")) {
            m_dlg->HideWidget();
            QVERIFY(m_dlg->isHidden());
        } else if (how == QLatin1String("progress")) {
            for (int i = 1; i <= 3; ++i)
                m_dlg->setPersent(i);
        } else {
            m_dlg->setPersent(1);
        }
    });
    // Should the overlay not end its run, this ends it and the test fails.
    bool rescued = false;
    QTimer::singleShot(8000, m_dlg, [&] { rescued = true; m_dlg->done(0); });
    m_dlg->exec();
    QVERIFY(!rescued);
    QVERIFY(m_dlg->isHidden());
}

void TstLoadDisplay::darkensTheCoverRect()
{
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
    QCOMPARE(m_dlg->geometry(), QRect(40, 40, 640, 400));
    const QImage shot = m_dlg->grab().toImage();
    const QColor corner = shot.pixelColor(3, 3);
    QCOMPARE(corner.rgb() & 0xffffff, 0u);
    QVERIFY2(qAbs(corner.alpha() - 153) <= 2, qPrintable(QString::number(corner.alpha())));
}

QTEST_MAIN(TstLoadDisplay)
#include "tst_loaddisplay.moc"
