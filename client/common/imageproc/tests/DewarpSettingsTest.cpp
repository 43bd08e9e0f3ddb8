// The dewarp filter's settings the live viewer and the playback window hand
// to their camera control.
#include "imageproc/DewarpSettings.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <cstdint>

using mrv::player::DewarpSettings;

namespace {

// The first item holding "DEWARP=" names the factor, wherever it stands;
// the number after it is read as far as it goes.
TEST(DewarpSettings, TheModelsFirstDewarpItemNamesTheFactorInHundredths)
{
    const struct {
        const char* items;
        bool named;
        std::optional<float> factor;
    } cases[] = {
        {"", false, std::nullopt},
        {"X=1#Y=2", false, std::nullopt},
        {"X=1#DEWARP=150#Y=2", true, 1.5F},
        {"DEWARP= 12.5 mm#DEWARP=99", true, 0.125F},
        {"A#DEWARP=.5#B", true, 0.005F},
        {"FISHDEWARP=-20", true, -0.2F},
        {"DEWARP=wide#DEWARP=85", true, std::nullopt},
        {"DEWARP=", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const DewarpSettings::ModelFactor model = DewarpSettings::factorOf(QString::fromLatin1(c.items));
        EXPECT_EQ(model.named, c.named);
        ASSERT_EQ(model.factor.has_value(), c.factor.has_value());
        if (model.factor) {
            EXPECT_FLOAT_EQ(*model.factor, *c.factor);
        }
    }
}

TEST(DewarpSettings, TheBlockCarriesTheViewAndTheFactor)
{
    const QByteArray block = DewarpSettings::firstView(0.85F).block();
    ASSERT_EQ(block.size(), 24);
    // As the filter reads it: in the machine's order, 32-bit numbers.
    QDataStream in(block);
    in.setByteOrder(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QDataStream::LittleEndian : QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    std::int32_t ints[2];
    float floats[4];
    in >> ints[0] >> ints[1] >> floats[0] >> floats[1] >> floats[2] >> floats[3];
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(ints[0], 1); // on
    EXPECT_EQ(ints[1], 0);
    EXPECT_FLOAT_EQ(floats[0], 45); // field of view
    EXPECT_FLOAT_EQ(floats[1], 60); // tilt
    EXPECT_FLOAT_EQ(floats[2], 0);  // pan
    EXPECT_FLOAT_EQ(floats[3], 0.85F);
}

} // namespace
