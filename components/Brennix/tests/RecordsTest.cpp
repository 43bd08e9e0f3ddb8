// Record items, their collections and the conversions into their fields.
#include "records/C_CxProfile.h"
#include "records/C_Positions.h"
#include "records/C_Rgns.h"
#include "records/Collection.h"
#include "records/Convert.h"

#include "mrv/platform/ComError.h"

#include <gtest/gtest.h>

using namespace mrv::brennix;
using mrv::platform::ComError;

namespace {

// Returns the number of the ComError that f throws, or 0 when f returns normally, so an expected 0
// means "no error". An exception of another type is not caught here and fails the test.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

TEST(Items, NewItemsAreZeroEmptyAndFalse)
{
    const C_CxProfile p;
    EXPECT_EQ(p.Flags, 0);
    EXPECT_EQ(p.ProfileId, 0);
    EXPECT_FALSE(p.Dispatch);
    EXPECT_TRUE(p.Nm.isEmpty());
    EXPECT_EQ(kCxProfileAllFlags, 15);
}

TEST(Items, ConversionsIntoFieldsCheckTheirWidth)
{
    C_Rgns r;
    // 40000 is above 32767, the largest 16-bit value, so CInt must throw error 6 instead of
    // storing a wrapped number.
    EXPECT_EQ(errorOf([&] { r.Left = CInt(QVariant(40000)); }), 6);
    r.Left = CInt(QVariant(32767));
    EXPECT_EQ(r.Left, 32767);

    // Each row gives one value and the error expected from both conversions. The 16-bit result is
    // compared only where no error is expected, and for bytes only the error is checked: 256 fits
    // 16 bits but not a byte, hence 0 and 6.
    const struct {
        QVariant value;
        long int16Error;
        int int16;
        long byteError;
    } cases[] = {
        {QVariant(-32768), 0, -32768, 6},
        {QVariant(QString(" 12 ")), 0, 12, 0},
        {QVariant(2.5), 0, 2, 0},   // half to even
        {QVariant(3.5), 0, 4, 0},
        {QVariant(255.4), 0, 255, 0},
        {QVariant(256), 0, 256, 6},
        {QVariant(QString("abc")), 13, 0, 13},
        {QVariant(QMetaType::fromType<int>()), 94, 0, 94}, // a database NULL
        {QVariant(), 0, 0, 0},                             // Empty reads as 0
    };
    for (const auto& c : cases) {
        std::int16_t v = 0;
        EXPECT_EQ(errorOf([&] { v = CInt(c.value); }), c.int16Error) << c.value.toString().toStdString();
        if (c.int16Error == 0) {
            EXPECT_EQ(v, c.int16);
        }
        EXPECT_EQ(errorOf([&] { CByte(c.value); }), c.byteError) << c.value.toString().toStdString();
    }
    EXPECT_TRUE(IsNumeric(QVariant(QString("1.5"))));
    EXPECT_FALSE(IsNumeric(QVariant(QString("x"))));
    EXPECT_FALSE(IsNumeric(QVariant(QMetaType::fromType<QString>())));
}

TEST(Collections, KeysAreUniqueWithoutCaseAndItemsKeepTheirOrder)
{
    Collection<C_Positions> c;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_shared<C_Positions>();
        p->Nm = QString("p%1").arg(i);
        p->nPos = static_cast<std::int16_t>(i + 100);
        // The keys are upper case and the names lower case, so the lookups with "p1" and "p2"
        // below succeed or collide only if case is ignored.
        c.Add(p, QString("P%1").arg(i));
    }
    c.Add(std::make_shared<C_Positions>()); // no key
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(errorOf([&] { c.Add(std::make_shared<C_Positions>(), "p1"); }), 457);
    EXPECT_EQ(c.Item("p2")->Nm, "p2");
    EXPECT_EQ(c.Item(1)->nPos, 100);
    // Positions count from 1, so with four items both 5 and 0 are out of range.
    EXPECT_EQ(errorOf([&] { c.Item(5); }), 9);
    EXPECT_EQ(errorOf([&] { c.Item(0); }), 9);
    EXPECT_EQ(errorOf([&] { c.Item("nokey"); }), 5);
    EXPECT_EQ(c.find("nokey"), nullptr);

    auto kept = c.Item("P0");
    c.Remove("P0");
    EXPECT_EQ(kept->Nm, "p0") << "an item outlives its collection entry";
    EXPECT_EQ(c.Item(1)->Nm, "p1");
    c.Add(std::make_shared<C_Positions>(), "P0"); // the key is free again
    QStringList order;
    for (const auto& p : c)
        order << p->Nm;
    // Removing P0 moved the others up; the keyless item and the one added again under P0 follow,
    // both without a name.
    EXPECT_EQ(order, QStringList({"p1", "p2", "", ""}));
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
}

} // namespace
