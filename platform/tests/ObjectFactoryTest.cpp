#include "mrv/platform/ObjectFactory.h"

#include <gtest/gtest.h>

using mrv::platform::FactoryObject;
using mrv::platform::ObjectFactory;

namespace {

struct FactoryWidget : FactoryObject {
    int value = 7;
};
struct FactoryOther : FactoryObject {};

} // namespace

TEST(ObjectFactory, CreatesFreshInstancesByProgIdWithoutCase)
{
    ObjectFactory::registerClass("FactoryTest.Widget", [] { return std::make_unique<FactoryWidget>(); });
    ObjectFactory::registerClass("FactoryTest.Other", [] { return std::make_unique<FactoryOther>(); });

    auto first = ObjectFactory::createAs<FactoryWidget>("factorytest.WIDGET");
    auto second = ObjectFactory::createAs<FactoryWidget>("FactoryTest.Widget");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->value, 7);

    EXPECT_EQ(ObjectFactory::createAs<FactoryWidget>("FactoryTest.Other"), nullptr);
    EXPECT_EQ(ObjectFactory::create("FactoryTest.Missing"), nullptr);
    EXPECT_FALSE(ObjectFactory::isRegistered("FactoryTest.Missing"));
}
