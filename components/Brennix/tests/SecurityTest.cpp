// The scrambling of short texts and the login password hashes.
#include "security/PasswordHash.h"
#include "security/Security.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mrv::brennix;

namespace {

TEST(ScrambleText, BlocksOfThreeWithNulPadding)
{
    QString out;
    // The return value is the status, "0" for success; the scrambled text goes to the second
    // argument.
    EXPECT_EQ(Security::ScrambleText("", out, 0, 255), "0");
    EXPECT_TRUE(out.isEmpty());

    // Four characters need two blocks of three, so the second block is filled up with two NULs.
    EXPECT_EQ(Security::ScrambleText("abcd", out, 0, 255), "0");
    EXPECT_EQ(out.size(), 6);
    QString back;
    EXPECT_EQ(Security::ScrambleText(out, back, 1, 0), "0") << "selector 255 stands for 0";
    EXPECT_EQ(back, QString("abcd") + QChar(0) + QChar(0));

    QString prefix = "kept:";
    Security::ScrambleText("xyz", prefix, 0, 1);
    EXPECT_TRUE(prefix.startsWith("kept:")) << "the output is appended";

    QString equalBlocks;
    Security::ScrambleText("abcabc", equalBlocks, 0, 3);
    EXPECT_EQ(equalBlocks.left(3), equalBlocks.mid(3)) << "each block is scrambled on its own";
}

TEST(ScrambleText, BitLayoutWithTheIdentityTable)
{
    const QByteArray in("\x00\x7f\x80\xff\x12\x34\xab", 7);
    const std::array<std::uint8_t, 8> identity{0, 1, 2, 3, 4, 5, 6, 7};
    // Seven bytes are padded to nine, so even a table that changes nothing returns two more bytes
    // than it was given.
    EXPECT_EQ(Security::scrambleBytesWith(in, identity), in + QByteArray(2, '\0'));
    // A table that swaps the halves' values 0 and 1 changes exactly the
    // 3-bit fields holding them: 0x000001 -> groups 0,0,0,(0,1) -> (1,0) in
    // the last group = 0b001000 and 0b001 in every other high/low half.
    const std::array<std::uint8_t, 8> swap01{1, 0, 2, 3, 4, 5, 6, 7};
    // The 24 bits are eight 3-bit groups, 0,0,0,0,0,0,0,1. Swapped they are 1,1,1,1,1,1,1,0, in
    // bits 001001001001001001001000, which is 0x249248.
    EXPECT_EQ(Security::scrambleBytesWith(QByteArray("\x00\x00\x01", 3), swap01).toHex(), "249248");
}

TEST(ScrambleText, EverySelectorRoundTripsAndOthersGiveZeros)
{
    // All 256 byte values in one input; 256 leaves one byte over after the last full block, hence
    // the two zeros expected after the round trip.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    for (int s = 0; s <= 5; ++s) {
        const QByteArray enc = Security::scrambleBytes(all, false, static_cast<std::uint8_t>(s));
        EXPECT_NE(enc, all + QByteArray(2, '\0')) << s;
        EXPECT_EQ(Security::scrambleBytes(enc, true, static_cast<std::uint8_t>(s)), all + QByteArray(2, '\0')) << s;
    }
    EXPECT_EQ(Security::scrambleBytes("secret", false, 9), QByteArray(6, '\0'));

    const QString text = QString::fromUtf8("Contraseña 1€");
    QString enc, dec;
    ASSERT_EQ(Security::ScrambleText(text, enc, 0, 4), "0");
    ASSERT_EQ(Security::ScrambleText(enc, dec, 1, 4), "0");
    // The 13 characters come back padded to 15, so only the original length is compared.
    EXPECT_EQ(dec.left(text.size()), text);
}

TEST(ScrambleText, CharacterWithoutSingleByteCodeStops)
{
    QString out;
    // "abc" and "def" are complete blocks and already appended when the third block fails.
    EXPECT_EQ(Security::ScrambleText(QString::fromUtf8("abcdef漢"), out, 0, 0), "-1");
    EXPECT_EQ(out.size(), 6) << "the blocks before the error stay";
}

TEST(PasswordHash, StoresSaltedScryptAndVerifies)
{
    const QString stored = PasswordHash::hash("s3cret");
    // Without padding, 22 base64 characters hold a 16-byte salt and 43 hold a 32-byte hash.
    EXPECT_TRUE(QRegularExpression(R"(^\$scrypt\$ln=15,r=8,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)")
                    .match(stored)
                    .hasMatch())
        << stored.toStdString();
    EXPECT_TRUE(PasswordHash::verify("s3cret", stored));
    EXPECT_FALSE(PasswordHash::verify("s3creT", stored));
    EXPECT_FALSE(PasswordHash::verify("", stored));
    EXPECT_NE(PasswordHash::hash("s3cret"), stored) << "a fresh salt each time";

    QString tampered = stored;
    // The last of the 43 characters carries only four used bits, so changing it might decode to
    // the same hash; the one before it counts in full. The choice between A and B guarantees a
    // real change.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(PasswordHash::verify("s3cret", tampered));
    for (const QString& bad : {QString("s3cret"), QString(""), QString("$scrypt$ln=30,r=8,p=1$AAAAAAAAAAA$AAAA"),
                               QString("$md5$x$y$z")}) {
        EXPECT_FALSE(PasswordHash::isHash(bad)) << bad.toStdString();
        EXPECT_FALSE(PasswordHash::verify(bad, bad)) << "a stored text that is no hash never matches";
    }
}

} // namespace
