// The left/right link: the question's direction and drag strip, the copy of
// every pair in both directions, and an edit that then reaches both sides.

#include "imageedit.h"
#include "msg_linkch_dlg.h"
#include "scanlog.h"

#include "conversions.h"
#include "deviceimage.h"
#include "resources.h"
#include "theme.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Every byte of output ch set from a seed, so two outputs differ everywhere.
void fillOutput(int ch, int seed)
{
    // Writes through a byte view of the output under the lock, because the shared group is also
    // read elsewhere.
    SharedStateLock lock;
    auto *bytes = Bytes(&g_CurGroup.output[ch]);
    // Byte i is (seed + 7 * i) truncated to 8 bits. For example, seed 11 gives 11, 18, 25 and so
    // on. Seeds 11 and 90 differ by 79 at every index.
    for (size_t i = 0; i < sizeof(OutputData); ++i)
        bytes[i] = uint8_t(seed + 7 * i);
}

// Wraps a member's raw bytes in a QByteArray, so that whole arrays and structs can be compared
// byte for byte with QCOMPARE.
#define FIELD(o, m) QByteArray(reinterpret_cast<const char *>(&(o).m), int(sizeof((o).m)))

} // namespace

class TstLRLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void dialogForm();
    void dialogDirection();
    void dialogDrag_data();
    void dialogDrag();

    void copyEveryPair_data();
    void copyEveryPair();
    void noPartnersCopiesNothing();
};

// Loads resources and the theme once, before the dialog tests build any widgets.
void TstLRLink::initTestCase()
{
    InitVx9Resources();
    LoadTheme(0);
}

// Resets the image and the link groups before each test. noPartnersCopiesNothing relies on each
// output starting in its own group.
void TstLRLink::init()
{
    StartInStep();
    ResetLinkGroups();
}

void TstLRLink::dialogForm()
{
    Msg_LinkCH_Dlg dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("Msg_LinkCH_Dlg"));
    // Equal minimum and maximum sizes fix the dialog at 340x200.
    QCOMPARE(dlg.minimumSize(), QSize(340, 200));
    QCOMPARE(dlg.maximumSize(), QSize(340, 200));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("联调"));
    // The dialog's own title label and close button are hidden, and the window flags provide the
    // system close button instead.
    QVERIFY(dlg.findChild<QWidget *>("QWidget_Title_Label")->isHidden());
    QVERIFY(dlg.findChild<QWidget *>("QB_CloseDlg")->isHidden());
    QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(dlg.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    auto *l2r = dlg.findChild<QPushButton *>("QRB_LeftToRight");
    // Left to right is checked from the start, so an untouched dialog means direction 0.
    QVERIFY(l2r->isCheckable() && l2r->isChecked());
    QCOMPARE(l2r->geometry(), QRect(10, 80, 151, 31));
    QCOMPARE(dlg.findChild<QPushButton *>("QB_next")->text(), QStringLiteral("确定"));
}

void TstLRLink::dialogDirection()
{
    {
        // Accepted untouched: left to right.
        Msg_LinkCH_Dlg dlg;
        // exec() blocks, so the click is posted to run once the dialog's event loop has started.
        QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.findChild<QPushButton *>("QB_next"), Qt::LeftButton); });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(dlg.Direction(), 0);
    }
    {
        Msg_LinkCH_Dlg dlg;
        auto *l2r = dlg.findChild<QPushButton *>("QRB_LeftToRight");
        auto *r2l = dlg.findChild<QPushButton *>("QRB_RightToLeft");
        QTimer::singleShot(0, &dlg, [&] {
            QTest::mouseClick(r2l, Qt::LeftButton);
            QTest::mouseClick(r2l, Qt::LeftButton);   // the checked one stays checked
            QVERIFY(r2l->isChecked() && !l2r->isChecked());
            QTest::mouseClick(dlg.findChild<QPushButton *>("QB_skip"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        // Rejecting the dialog still keeps the chosen direction. 1 means right to left.
        QCOMPARE(dlg.Direction(), 1);
        // The buttons go on switching the direction after the dialog has closed.
        QTest::mouseClick(l2r, Qt::LeftButton);
        QVERIFY(l2r->isChecked() && !r2l->isChecked());
        QCOMPARE(dlg.Direction(), 0);
    }
    // The dialog itself writes nothing.
    QCOMPARE(ScanUntilIdle(), QStringList{});
}

void TstLRLink::dialogDrag_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("drags");
    // Only a left-button press with y from 0 to 29 starts a drag. y 30 is the first line outside
    // the strip, and a right press never drags.
    QTest::newRow("y 0") << 0 << int(Qt::LeftButton) << true;
    QTest::newRow("y 29") << 29 << int(Qt::LeftButton) << true;
    QTest::newRow("y 30") << 30 << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << 5 << int(Qt::RightButton) << false;
}

void TstLRLink::dialogDrag()
{
    QFETCH(int, y);
    QFETCH(int, button);
    QFETCH(bool, drags);
    Msg_LinkCH_Dlg dlg;
    dlg.move(100, 100);
    dlg.show();
    const QPoint start = dlg.pos();
    QTest::mousePress(&dlg, Qt::MouseButton(button), {}, QPoint(200, y));
    QCOMPARE(dlg.IsDragging(), drags);
    // Moves the pointer by (30, 40) with the press button held. When dragging, the window must
    // follow by the same offset.
    QMouseEvent move(QEvent::MouseMove, QPointF(230, y + 40), dlg.mapToGlobal(QPoint(230, y + 40)),
                     Qt::NoButton, Qt::MouseButton(button), Qt::NoModifier);
    QApplication::sendEvent(&dlg, &move);
    QCOMPARE(dlg.pos(), drags ? start + QPoint(30, 40) : start);
    QTest::mouseRelease(&dlg, Qt::MouseButton(button), {}, QPoint(230, y + 40));
    // Releasing ends any drag, whether or not one started.
    QVERIFY(!dlg.IsDragging());
}

void TstLRLink::copyEveryPair_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("direction");
    // Two rows for each pair in g_LRTypePair, one per direction. pair[0] is the left type and
    // pair[1] the right type, and the row name is built from both type names.
    for (const QVector<int> &pair : g_LRTypePair) {
        for (int direction : { 0, 1 }) {
            const QByteArray name = QStringLiteral("%1/%2 %3")
                                        .arg(QString::fromUtf8(g_SpeakerTypeNames[pair[0]]))
                                        .arg(QString::fromUtf8(g_SpeakerTypeNames[pair[1]]))
                                        .arg(direction ? "right to left" : "left to right")
                                        .toUtf8();
            QTest::newRow(name.constData()) << pair[0] << pair[1] << direction;
        }
    }
}

// The right output sits on the lower channel on purpose: the pairing still
// knows which side is which.
void TstLRLink::copyEveryPair()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, direction);
    // The left type goes on output 6 and the right type on output 1.
    const int leftCh = 6, rightCh = 1;
    {
        SharedStateLock lock;
        // Clears every output's type first, so the only types set are the three written next.
        std::memset(g_SysData.speaker_type, 0, OUTPUT_COUNT);
        g_SysData.speaker_type[leftCh] = uint8_t(left);
        g_SysData.speaker_type[rightCh] = uint8_t(right);
        g_SysData.speaker_type[3] = 21;   // a type without partner
    }
    fillOutput(leftCh, 11);
    fillOutput(rightCh, 90);
    fillOutput(3, 50);
    // Copies taken before the copy step, so each field can be checked as either copied or kept.
    const OutputData wasL = ImageEdit::Output(leftCh), wasR = ImageEdit::Output(rightCh);
    const OutputData was3 = ImageEdit::Output(3);

    // All three calls must find the pair before the copy is checked.
    QVERIFY(HasLRPartners());
    QVERIFY(FindLRPairs());
    QVERIFY(ImageEdit::CopyLRPairs(direction));

    // Direction 0 copies left onto right (output 6 to output 1). Direction 1 copies output 1 onto
    // output 6.
    const int source = direction == 0 ? leftCh : rightCh;
    const int target = direction == 0 ? rightCh : leftCh;
    const OutputData &src = direction == 0 ? wasL : wasR;
    const OutputData &tgtWas = direction == 0 ? wasR : wasL;
    const OutputData tgt = ImageEdit::Output(target);
    // The target joins the source's link group, so the group number is the source's channel.
    QCOMPARE(g_EQLinkGroup[target], source);
    // Copied: bands, mute, phase, gain, crossover.
    QCOMPARE(FIELD(tgt, bands), FIELD(src, bands));
    QCOMPARE(tgt.mute, src.mute);
    QCOMPARE(tgt.phase, src.phase);
    QCOMPARE(tgt.gain, src.gain);
    QCOMPARE(FIELD(tgt, crossover), FIELD(src, crossover));
    // Kept: delay, EQ mode, mixer and the rest.
    QCOMPARE(tgt.delay, tgtWas.delay);
    QCOMPARE(tgt.eq_mode, tgtWas.eq_mode);
    QCOMPARE(FIELD(tgt, mix), FIELD(tgtWas, mix));
    QCOMPARE(tgt.phase_type, tgtWas.phase_type);
    // The source and the unpaired output 3 must match their snapshots byte for byte.
    const OutputData srcNow = ImageEdit::Output(source), now3 = ImageEdit::Output(3);
    QVERIFY(std::memcmp(&srcNow, &src, sizeof src) == 0);
    QVERIFY(std::memcmp(&now3, &was3, sizeof was3) == 0);

    // Linked: an edit on either side reaches the other, not output 3 ...
    ImageEdit::EditLinkedOutputs(target, [](OutputData &o) { o.gain = 321; o.bands[4].gain = 640; });
    for (int ch : { source, target }) {
        QCOMPARE(int(ImageEdit::Output(ch).gain), 321);
        QCOMPARE(int(ImageEdit::Output(ch).bands[4].gain), 640);
    }
    QCOMPARE(ImageEdit::Output(3).gain, was3.gain);
    // With the third argument set to true, both outputs also read mute 1 afterwards.
    ImageEdit::EditLinkedOutputs(source, [](OutputData &o) { o.crossover.hpf_freq = 90; }, true);
    for (int ch : { source, target }) {
        QCOMPARE(int(ImageEdit::Output(ch).crossover.hpf_freq), 90);
        QCOMPARE(int(ImageEdit::Output(ch).mute), 1);
    }
    // ... while a mixer level stays on its output.
    QVERIFY(ImageEdit::SetMixLevel(source, 0, 77));
    QCOMPARE(ImageEdit::MixLevel(target, 0), int(tgtWas.mix[0]));
}

void TstLRLink::noPartnersCopiesNothing()
{
    {
        SharedStateLock lock;
        const uint8_t types[OUTPUT_COUNT] = { 1, 8, 19, 24, 0, 0, 13, 0 };   // no left/right partners
        std::memcpy(g_SysData.speaker_type, types, OUTPUT_COUNT);
    }
    // Snapshot used to prove that a failed copy leaves every output untouched.
    const GroupData was = g_CurGroup;
    QVERIFY(!HasLRPartners());
    QVERIFY(!FindLRPairs());
    QVERIFY(!ImageEdit::CopyLRPairs(0));
    QVERIFY(std::memcmp(&was, &g_CurGroup, sizeof was) == 0);
    // No link group changes: each output still points at itself.
    for (int i = 0; i < OUTPUT_COUNT; ++i)
        QCOMPARE(g_EQLinkGroup[i], i);
}

// Builds the application and runs each private slot, with init before each one. The moc include
// that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstLRLink)
#include "tst_lrlink.moc"
