// The target snippet bodies: what the topside writes the logger reads back.

#include "core/LittleEndian.h"
#include "core/TargetStartBody.h"

#include <gtest/gtest.h>

#include <vector>

namespace nerivade {
namespace {

TEST(TargetStartBody, WriteAndReadAgreeFieldByField)
{
    TargetStartBody body;
    body.lineCount = 41;
    body.pingNumber = 100;
    body.sample = 13;
    body.zoomCode = 300;
    body.soundSpeed = 1500;
    body.metresPerPixel = 0.25;
    body.systemType = 16;
    body.byte36 = 1;
    body.navigation.AftOffset = 3.5f;
    body.navigation.DepthOffset = -2.0f;
    body.palette[0] = 1;
    body.palette[767] = 2;
    // Longer than its field on purpose: the field has 512 bytes from 876, so 511 letters and a
    // closing zero fit.
    body.fileName = std::string(600, 'f');
    std::array<std::uint8_t, TargetStartBody::Size> bytes{};
    body.Write(bytes);
    EXPECT_EQ(LeReadI32(bytes, 16), 1500);
    EXPECT_EQ(bytes[36], 1);
    // The two offsets are set to different values with different signs, so a swap of their
    // positions would show here.
    EXPECT_FLOAT_EQ(LeReadFloat(bytes, 84), -2.0f);   // the depth (vertical) offset
    EXPECT_FLOAT_EQ(LeReadFloat(bytes, 100), 3.5f);   // aft
    // The 768 palette bytes fill 108 to 875, directly before the name.
    EXPECT_EQ(bytes[108], 1);
    EXPECT_EQ(bytes[875], 2);
    EXPECT_EQ(bytes[876 + 511], 0);
    // Bytes outside the fields have to stay zero. For example, 20 follows the four bytes of the
    // sound speed at 16, and 1388 is the first byte after the name (876 + 512).
    for (std::size_t at : {20u, 21u, 22u, 23u, 37u, 67u, 1388u, 1391u})
        EXPECT_EQ(bytes[at], 0) << at;

    TargetStartBody back;
    ASSERT_TRUE(back.Read(bytes));
    EXPECT_EQ(back.lineCount, 41);
    EXPECT_EQ(back.pingNumber, 100);
    EXPECT_EQ(back.sample, 13);
    EXPECT_EQ(back.metresPerPixel, 0.25);
    EXPECT_EQ(back.systemType, 16);
    EXPECT_EQ(back.byte36, 1);
    EXPECT_EQ(back.navigation, body.navigation);
    EXPECT_EQ(back.palette, body.palette);
    EXPECT_EQ(back.fileName, std::string(511, 'f'));

    // A short body is refused; an unterminated name stops at its field.
    TargetStartBody untouched;
    // One byte short is enough for a refusal, and the body keeps its initial values.
    EXPECT_FALSE(untouched.Read(std::span(bytes).first(TargetStartBody::Size - 1)));
    EXPECT_EQ(untouched.lineCount, 0);
    // Overwrites the closing zero too, so the reader has to stop by itself at 511 letters.
    std::fill(bytes.begin() + 876, bytes.end(), 'x');
    ASSERT_TRUE(back.Read(bytes));
    EXPECT_EQ(back.fileName.size(), 511u);

    TargetEndBody end{1200};
    std::array<std::uint8_t, 4> e{};
    end.Write(e);
    TargetEndBody endBack;
    ASSERT_TRUE(endBack.Read(e));
    EXPECT_EQ(endBack.lineCount, 1200);
    // The end body is a single four-byte count, so three bytes are refused.
    EXPECT_FALSE(endBack.Read(std::span(e).first(3)));
}

} // namespace
} // namespace nerivade
