/*
 * Fixes the exact text of formatted values, filled templates and escaped query values.
 */
#include "core/support/CompositeFormat.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core {
namespace {

TEST(CompositeFormatTest, DefaultTextForms) {
    struct Case {
        double value;
        const char* text;
    };
    // Numbers keep at most 15 significant digits, so 13.404953999999999 becomes 13.404954. Very
    // small and very large ones switch to an exponent, and negative zero loses its sign.
    for (const auto& c : {Case{52.5, "52.5"}, Case{-0.1278, "-0.1278"}, Case{0.0, "0"}, Case{-0.0, "0"},
                          Case{13.404953999999999, "13.404954"}, Case{1.0 / 3.0, "0.333333333333333"},
                          Case{0.00001, "1E-05"}, Case{123456789012345678.0, "1.23456789012346E+17"},
                          Case{100.0, "100"}})
        EXPECT_EQ(CompositeFormat::Text(c.value), c.text) << c.value;
    EXPECT_EQ(CompositeFormat::Text(int32_t{-1}), "-1");
    EXPECT_EQ(CompositeFormat::Text(true), "True");
    EXPECT_EQ(CompositeFormat::Text(false), "False");
    EXPECT_EQ(CompositeFormat::Text(std::optional<std::string>()), "");
}

TEST(CompositeFormatTest, FillsNumberedPlaces) {
    // Doubled braces stand for one literal brace, and a place may be used twice. With two values
    // the highest place is {1}, so {2} throws.
    EXPECT_EQ(CompositeFormat::Apply("a={1}&b={0}&c={1}{{x}}", {"zero", "one"}), "a=one&b=zero&c=one{x}");
    for (const char* bad : {"{2}", "{", "}", "{x}", "{}", "{-1}"})
        EXPECT_THROW(CompositeFormat::Apply(bad, {"zero", "one"}), std::invalid_argument) << bad;
}

TEST(CompositeFormatTest, EscapesQueryValues) {
    EXPECT_EQ(CompositeFormat::EscapeQueryValue("Aa0-_.~"), "Aa0-_.~");
    // A space becomes %20, not a plus, and ä becomes its two UTF-8 bytes.
    EXPECT_EQ(CompositeFormat::EscapeQueryValue("Blue tit+Wren&x=1/ä"), "Blue%20tit%2BWren%26x%3D1%2F%C3%A4");
}

}  // namespace
}  // namespace core
