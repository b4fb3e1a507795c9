// The program's icon file: what Qt makes of it, and the layout the Windows resource compiler expects.
#include <gtest/gtest.h>

#include "ui/qt/IcoIcon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <cstdint>

namespace {

const QString kIcoPath = QStringLiteral(PINVANE_RES_DIR "/pinvane.ico");

struct IcoImage {
    int size;
    int bits;
};
// Group order: the three sizes at 4, then 8, then 24 bits a pixel.
constexpr std::array<IcoImage, 9> kImages{{{48, 4}, {32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}, {48, 24}, {32, 24}, {16, 24}}};

QByteArray ReadIco()
{
    QFile f(kIcoPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

template <typename T>
T At(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<T>(data.constData() + offset);
}

int RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

TEST(Icon, QtReadsAllNineImagesInGroupOrder)
{
    QImageReader reader(kIcoPath);
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), 9);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "image " << i + 1 << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(kImages[i].size, kImages[i].size)) << "image " << i + 1;
        EXPECT_EQ(image.text("_q_icoOrigDepth").toInt(), kImages[i].bits) << "image " << i + 1;
    }
}

TEST(Icon, EveryImageIsMaskedSeeThroughAroundTheChip)
{
    const QList<QImage> images = ReadIcoImages(kIcoPath);
    ASSERT_EQ(images.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const QImage& image = images[i];
        const int s = kImages[i].size;
        ASSERT_EQ(image.size(), QSize(s, s));
        // Right of the pole, above the vane, and below the chip: clear. The chip body: solid.
        EXPECT_EQ(qAlpha(image.pixel(s - 1, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(s / 2, s - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(s / 2, s * 3 / 4)), 255);
        // Only fully clear or fully solid pixels: a mask, not an alpha channel.
        int clear = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const int a = qAlpha(image.pixel(x, y));
                ASSERT_TRUE(a == 0 || a == 255) << x << "," << y;
                clear += a == 0;
            }
        EXPECT_GT(clear, s * s / 5);
    }
    // The same picture at every depth: the masks of one size agree.
    for (int i = 3; i < 9; ++i)
        for (int y = 0; y < kImages[i].size; ++y)
            for (int x = 0; x < kImages[i].size; ++x)
                ASSERT_EQ(qAlpha(images[i].pixel(x, y)), qAlpha(images[i % 3].pixel(x, y)))
                    << "image " << i + 1 << " at " << x << "," << y;
}

// QIcon straight from the file would paint the 24-bit images on a black square.
TEST(Icon, WindowIconIsSeeThroughAtEverySize)
{
    const QIcon icon = IcoIcon(kIcoPath);
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 32, 48}) {
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s << " px";
        const QImage image = icon.pixmap(s, s).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(s, s));
        EXPECT_EQ(qAlpha(image.pixel(s - 1, 0)), 0) << s << " px";
        EXPECT_EQ(qAlpha(image.pixel(s / 2, s * 3 / 4)), 255) << s << " px";
    }
    // Per size the true-colour image: more shades than 16 colours can hold.
    const QImage big = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> shades;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            shades.insert(big.pixel(x, y));
    EXPECT_GT(shades.size(), 16);
    EXPECT_FALSE(IcoIcon(QStringLiteral("no-such-file.ico")).availableSizes().size());
}

// A damaged file must give fewer or unmasked images, never a read past the data.
TEST(Icon, DamagedFilesAreReadSafely)
{
    const QByteArray ico = ReadIco();
    ASSERT_FALSE(ico.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("damaged.ico");

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray hugeWidth = ico;
    qToLittleEndian<int32_t>(1 << 30, hugeWidth.data() + At<uint32_t>(ico, 6 + 12) + 4);
    QByteArray offsetPastEnd = ico;
    qToLittleEndian<uint32_t>(0x7fffffff, offsetPastEnd.data() + 6 + 12);
    QByteArray manyColours = ico;
    qToLittleEndian<uint32_t>(100000, manyColours.data() + At<uint32_t>(ico, 6 + 12) + 32);
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", ico.left(6)},
        {"directory cut short", ico.left(6 + 16 * 4)},
        {"first image cut short", ico.left(At<uint32_t>(ico, 6 + 12) + 60)},
        {"mask of the last image cut short", ico.left(ico.size() - 8)},
        {"width far beyond the data", hugeWidth},
        {"image offset past the end", offsetPastEnd},
        {"colour table larger than 256", manyColours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const QList<QImage> images = ReadIcoImages(path);
        EXPECT_LE(images.size(), 9);
        for (const QImage& image : images)
            EXPECT_LE(image.width(), 256);
        (void)IcoIcon(path);
    }
}

// Qt is lenient about headers; Windows' resource compiler and loader are not. Check the layout itself.
TEST(Icon, EveryImageIsAMaskedBitmapWithoutAlpha)
{
    const QByteArray ico = ReadIco();
    ASSERT_GE(ico.size(), 6 + 16 * 9);
    EXPECT_EQ(At<uint16_t>(ico, 0), 0);  // reserved
    EXPECT_EQ(At<uint16_t>(ico, 2), 1);  // icon, not cursor
    ASSERT_EQ(At<uint16_t>(ico, 4), 9);

    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const qsizetype entry = 6 + 16 * i;
        const int size = kImages[i].size;
        const int bits = kImages[i].bits;
        EXPECT_EQ(uint8_t(ico[entry]), size);
        EXPECT_EQ(uint8_t(ico[entry + 1]), size);
        EXPECT_EQ(uint8_t(ico[entry + 2]), bits == 4 ? 16 : 0);  // colour count, 0 from 256 colours up
        EXPECT_EQ(At<uint16_t>(ico, entry + 4), 1);              // planes
        EXPECT_EQ(At<uint16_t>(ico, entry + 6), bits);
        const auto bytes = At<uint32_t>(ico, entry + 8);
        const auto offset = At<uint32_t>(ico, entry + 12);
        ASSERT_LE(qsizetype(offset) + qsizetype(bytes), ico.size());

        // BITMAPINFOHEADER: height covers the colour bitmap and the mask.
        EXPECT_EQ(At<uint32_t>(ico, offset), 40u);
        EXPECT_EQ(At<int32_t>(ico, offset + 4), size);
        EXPECT_EQ(At<int32_t>(ico, offset + 8), 2 * size);
        EXPECT_EQ(At<uint16_t>(ico, offset + 12), 1);
        EXPECT_EQ(At<uint16_t>(ico, offset + 14), bits);
        EXPECT_EQ(At<uint32_t>(ico, offset + 16), 0u);  // BI_RGB, no compression

        // Header, palette, colour bitmap and a 1-bit mask account for every byte of the image.
        const int palette = bits < 24 ? (1 << bits) * 4 : 0;
        const int expected = 40 + palette + RowBytes(size, bits) * size + RowBytes(size, 1) * size;
        EXPECT_EQ(int(bytes), expected);
    }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
