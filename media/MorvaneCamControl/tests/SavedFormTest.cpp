// The camera control's saved form on a stream, without a control.
#include "MorvaneCamControl/SavedForm.h"

#include <QBuffer>

#include <gtest/gtest.h>

using mrv::camctrl::SavedForm;

TEST(SavedForm, ValuesComeBackInTheirWidthsAndCutDataIsRefused)
{
    const QVariantMap bag{{"_cx", 5080},          {"_cy", 2540},       {"MediaUserName", "admin"},
                          {"MediaURL", "rtsp://cam/1"}, {"NetworkTimeout", 70000}, {"AutoStart", 1},
                          {"Brand", 12},          {"Volume", -3},      {"AudioPlayback", 40000}};
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        SavedForm::write(out, bag);
    }
    QVariantMap read{{"kept", 1}};
    {
        QDataStream in(data);
        ASSERT_TRUE(SavedForm::read(in, read));
    }
    EXPECT_EQ(read.size(), 18);
    EXPECT_EQ(read.value("MediaURL").toString(), "rtsp://cam/1");
    EXPECT_EQ(read.value("MediaPassword").toString(), "");
    EXPECT_EQ(read.value("NetworkTimeout").toInt(), 70000); // 32 bits
    EXPECT_EQ(read.value("Volume").toInt(), -3);
    EXPECT_EQ(read.value("AudioPlayback").toInt(), 40000 - 65536); // 16 bits
    EXPECT_FALSE(read.contains("kept"));

    QVariantMap untouched{{"kept", 1}};
    QDataStream cut(data.left(data.size() - 1));
    EXPECT_FALSE(SavedForm::read(cut, untouched));
    EXPECT_EQ(untouched, (QVariantMap{{"kept", 1}}));
}
