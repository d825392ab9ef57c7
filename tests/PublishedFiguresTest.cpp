// The figures a record keeps as one type: what the owner publishes is what
// a reader gets, word for word, and nothing it has not published.

#include <gtest/gtest.h>

#include <cstdint>

#include "profiler/timing/Published.h"

namespace {

struct alignas(8) Figures {
    bool flag = false;
    std::uint32_t small = 0;
    std::uint64_t count = 0;
    std::int64_t ticks = -1;
};

}  // namespace

TEST(PublishedFigures, AReaderGetsWhatWasPublishedAndNothingElse)
{
    profiler::detail::CPublishedFigures<Figures> figures;
    EXPECT_EQ(figures.Published().ticks, -1);   // the first values are published

    figures.own.count = 7;
    figures.own.ticks = -123456789012345;
    figures.own.small = 42;
    figures.Publish(figures.own.count);
    const Figures partly = figures.Published();
    EXPECT_EQ(partly.count, 7u);
    EXPECT_EQ(partly.ticks, -1);   // not yet published
    EXPECT_EQ(partly.small, 0u);

    figures.Publish(figures.own.ticks, figures.own.small);
    const Figures whole = figures.Published();
    EXPECT_EQ(whole.ticks, -123456789012345);
    EXPECT_EQ(whole.small, 42u);
    EXPECT_FALSE(whole.flag);

    figures.own.flag = true;
    figures.own.count = ~std::uint64_t(0);
    figures.PublishAll();
    EXPECT_TRUE(figures.Published().flag);
    EXPECT_EQ(figures.Published().count, ~std::uint64_t(0));
}
