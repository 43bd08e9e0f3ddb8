// A one-line label too narrow for its text: it reads from its first word,
// cut at its end, whatever its alignment.
#include "desktoptest/DesktopTest.h"

#include "mrvwindows/ElidedLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

using mrv::windows::ElidedLabel;

namespace {

TEST(ElidedLabel, ATextTooLongForItsWidthIsCutAtItsEndAndWholeInItsToolTip)
{
    mrv::desktoptest::ensureApp();
    const QString text = QStringLiteral("Not attended when the console ended: burst of alarms at the gate");
    for (const Qt::Alignment align : {Qt::Alignment(Qt::AlignCenter), Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)}) {
        SCOPED_TRACE(int(align));
        ElidedLabel label;
        label.setAlignment(align);
        label.setFrameShape(QFrame::Box);
        label.setWholeText(text);
        label.resize(160, 20);
        label.show();
        const QString shown = label.text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Not attended"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
        EXPECT_EQ(label.toolTip(), text);
        EXPECT_EQ(label.wholeText(), text);

        // Wide enough, it shows the text as it is and needs no tool tip.
        label.resize(label.fontMetrics().horizontalAdvance(text) + 20, 20);
        EXPECT_EQ(label.text(), text);
        EXPECT_TRUE(label.toolTip().isEmpty());
        label.resize(160, 20);
        EXPECT_NE(label.text(), text);
        QFont bigger = label.font();
        bigger.setPointSizeF(bigger.pointSizeF() * 2);
        label.setFont(bigger);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
    }
}

} // namespace
