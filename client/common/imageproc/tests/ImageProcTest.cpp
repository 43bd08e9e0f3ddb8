// The image-processing dialog: what its owner receives, in order, when the
// dialog is filled from a setting text or a camera record and when the user
// types, scrolls and ticks.
#include "desktoptest/DesktopTest.h"
#include "imageproc/frmImageProcCV.h"

#include "camera/C_DBCam.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using mrv::player::frmImageProcCV;

namespace {

// The events the owner received, as text: "E<level>" and "L<black>,<white>,<gamma>".
struct Owner {
    explicit Owner(frmImageProcCV& dialog)
    {
        QObject::connect(&dialog, &frmImageProcCV::Equalize,
                         [this](double level) { events << QStringLiteral("E%1").arg(level); });
        QObject::connect(&dialog, &frmImageProcCV::AdjustLevels, [this](std::int16_t b, std::int16_t w, double g) {
            events << QStringLiteral("L%1,%2,%3").arg(b).arg(w).arg(g);
        });
        QObject::connect(&dialog, &frmImageProcCV::ProcessingSwitched,
                         [this](bool on) { events << (on ? QStringLiteral("log on") : QStringLiteral("log off")); });
    }
    QStringList events;
};

const QStringList kLoad{"E0", "L0,0,0"};

// Replaces a text box's text as a user does: select all, then type.
void retype(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

struct Setting {
    const char* text;
    QStringList after; // the events after the load's
    bool ticked;
    const char* black;
    const char* white;
    int gammaPosition;
};

TEST(ImageProcDialog, FilledFromTheSettingText)
{
    mrv::desktoptest::ensureApp();
    const Setting cases[] = {
        {"1#0.5#0#0#255#1", {"L0,0,0", "E0.5"}, true, "0", "255", 50},
        {"0#0#1#20#200#2.5", {"E0", "L20,200,2.5"}, true, "20", "200", 42},
        // Five fields: ignored, the load's cleared box stays.
        {"1#0.3#0#0#255", {}, false, "0", "255", 50},
        // Black above white - 2: the points reset to 0 and 2.
        {"0#0#1#200#100#1", {"E0", "L0,2,1"}, true, "0", "2", 50},
        // Out of range values take their replacements; both flags: levels win.
        {"1#7#1#300#1#12", {"L0,0,0", "E0", "E0", "L0,255,1"}, true, "0", "255", 50},
        {"0#0,25#1#10#100#0.5", {"E0", "L10,100,0.5"}, true, "10", "100", 55},
    };
    for (const Setting& c : cases) {
        SCOPED_TRACE(c.text);
        frmImageProcCV dialog;
        Owner owner(dialog);
        dialog.GetImageProcValues(QString::fromLatin1(c.text));
        EXPECT_EQ(owner.events, kLoad + c.after);
        EXPECT_EQ(dialog.chkEnableproc->isChecked(), c.ticked);
        EXPECT_EQ(dialog.txtNegro->text(), QLatin1String(c.black));
        EXPECT_EQ(dialog.txtBlanco->text(), QLatin1String(c.white));
        EXPECT_EQ(dialog.SliderGamma->value(), c.gammaPosition);
        // Only the chosen group is enabled.
        EXPECT_EQ(dialog.Frame1->isEnabled(), dialog.OptEqu->isChecked());
        EXPECT_EQ(dialog.Frame2->isEnabled(), dialog.OptLevel->isChecked());
    }
}

// Every setting has its caption: the switch, both choices and the three
// levels' labels.
TEST(ImageProcDialog, EachSettingHasItsCaption)
{
    mrv::desktoptest::ensureApp();
    frmImageProcCV dialog;
    const QString captions[] = {dialog.chkEnableproc->text(), dialog.OptEqu->text(),   dialog.OptLevel->text(),
                                dialog.lblNegro->text(),      dialog.lblBlanco->text(), dialog.lblGamma->text()};
    for (const QString& caption : captions)
        EXPECT_FALSE(caption.trimmed().isEmpty());
    EXPECT_EQ(QSet<QString>(std::begin(captions), std::end(captions)).size(), 6);
}

TEST(ImageProcDialog, TypingScrollingAndTicking)
{
    mrv::desktoptest::ensureApp();
    frmImageProcCV dialog;
    Owner owner(dialog);
    dialog.GetImageProcValues(QStringLiteral("0#0#1#0#100#1"));
    dialog.show();

    // Each valid keystroke is raised; the black point pushes the white one
    // up and only the corrected pair is raised for that change.
    owner.events.clear();
    retype(dialog.txtNegro, QStringLiteral("150"));
    EXPECT_EQ(owner.events, (QStringList{"L1,100,1", "L15,100,1", "L150,152,1"}));
    EXPECT_EQ(dialog.txtBlanco->text(), QStringLiteral("152"));
    EXPECT_EQ(dialog.SliderBlanco->value(), 152);
    EXPECT_EQ(dialog.SliderNegro->value(), 150);

    // An out-of-range point raises nothing and leaves the slider.
    owner.events.clear();
    retype(dialog.txtNegro, QStringLiteral("254"));
    EXPECT_EQ(owner.events, (QStringList{"L2,152,1", "L25,152,1"}));
    EXPECT_EQ(dialog.SliderNegro->value(), 25);
    EXPECT_EQ(dialog.txtNegro->text(), QStringLiteral("254"));

    // Letters are dropped; the point boxes take no decimal separator.
    retype(dialog.txtBlanco, QStringLiteral("2x0.0"));
    EXPECT_EQ(dialog.txtBlanco->text(), QStringLiteral("200"));

    // The gamma slider's ends, moved by the user, write their gamma.
    owner.events.clear();
    QTest::keyClick(dialog.SliderGamma, Qt::Key_Home);
    EXPECT_EQ(dialog.txtGamma->text(), QStringLiteral("9.99"));
    QTest::keyClick(dialog.SliderGamma, Qt::Key_End);
    EXPECT_EQ(dialog.txtGamma->text(), QStringLiteral("0.1"));
    // The black box still holds 254, which reads as 0.
    EXPECT_EQ(owner.events, (QStringList{"L0,200,9.99", "L0,200,0.1"}));
    retype(dialog.txtGamma, QStringLiteral("0.5"));
    EXPECT_EQ(dialog.SliderGamma->value(), 55);

    // Switching to equalisation and clearing the box.
    owner.events.clear();
    dialog.OptEqu->click();
    retype(dialog.txtEqu, QStringLiteral("1"));
    dialog.chkEnableproc->click();
    EXPECT_EQ(owner.events, (QStringList{"L0,0,0", "E0", "E1", "E0", "L0,0,0"}));
    EXPECT_EQ(dialog.SliderEq->value(), 100);
    EXPECT_FALSE(dialog.OptEqu->isEnabled());
}

TEST(ImageProcDialog, BoundToACameraRecord)
{
    mrv::desktoptest::ensureApp();
    mrv::brennix::C_DBCam record;
    record.ImageProc = true;
    record.NivelProc = true;
    record.BlackPoint = 10;
    record.WhitePoint = 100;
    record.Gamma = 2;
    frmImageProcCV dialog;
    Owner owner(dialog);
    bool unloaded = false;
    QObject::connect(&dialog, &frmImageProcCV::Unload, [&] { unloaded = true; });
    // No load events; the chosen option applies the record's levels.
    dialog.DBCam(record);
    EXPECT_EQ(owner.events, (QStringList{"E0", "L10,100,2"}));
    dialog.show();
    owner.events.clear();
    // Shown, the box is logged before its change is raised.
    dialog.chkEnableproc->click();
    dialog.chkEnableproc->click();
    EXPECT_EQ(owner.events, (QStringList{"log off", "E0", "L0,0,0", "log on", "E0", "L10,100,2"}));
    dialog.close();
    EXPECT_TRUE(unloaded);
}

} // namespace
