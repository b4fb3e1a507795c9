#pragma once
// The program's icon from its .ico file, with every image's transparency mask applied.
//
// Qt's ico reader (6.4) applies the AND mask to 4- and 8-bit images but drops it for 24-bit ones,
// so QIcon("x.ico") paints the true-colour images on a black square. This reads the images with
// Qt and applies each image's mask from the file itself. Header-only, so any Qt target can use it.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace ico_detail {

inline uint32_t U32(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint32_t>(d.constData() + at); }
inline uint16_t U16(const QByteArray& d, qsizetype at) { return qFromLittleEndian<uint16_t>(d.constData() + at); }

// Clears the pixels the image's AND mask marks as transparent. Leaves the image alone when the
// entry is not a plain bitmap (a PNG entry, a 32-bit image with its own alpha) or is damaged.
inline void ApplyMask(const QByteArray& data, qsizetype offset, QImage& image)
{
    if (offset < 0 || offset + 40 > data.size() || U32(data, offset) != 40)
        return;
    const int width = qFromLittleEndian<int32_t>(data.constData() + offset + 4);
    const int height2 = qFromLittleEndian<int32_t>(data.constData() + offset + 8);
    const int bits = U16(data, offset + 14);
    if (bits == 32 || bits == 0 || width != image.width() || height2 != 2 * image.height())
        return;
    if (U32(data, offset + 16) != 0)
        return;  // compressed: not an icon bitmap
    const uint32_t used = U32(data, offset + 32);
    const qsizetype colours = bits <= 8 ? (used ? qsizetype(used) : qsizetype(1) << bits) : 0;
    if (colours > 256)
        return;
    const qsizetype xorRow = ((qsizetype(width) * bits + 31) / 32) * 4;
    const qsizetype andRow = ((qsizetype(width) + 31) / 32) * 4;
    const int height = image.height();
    const qsizetype mask = offset + 40 + colours * 4 + xorRow * height;
    if (mask + andRow * height > data.size())
        return;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(data.constData() + mask + andRow * (height - 1 - y));
        for (int x = 0; x < width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                image.setPixel(x, y, 0);
    }
}

}  // namespace ico_detail

// Every image of the .ico file in file order, as ARGB32 with the mask applied. Empty when the
// file cannot be read.
inline QList<QImage> ReadIcoImages(const QString& path)
{
    QList<QImage> images;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return images;
    QByteArray data = file.readAll();
    if (data.size() < 6)
        return images;
    const int count = ico_detail::U16(data, 4);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (image.isNull())
            continue;
        image = image.convertToFormat(QImage::Format_ARGB32);
        ico_detail::ApplyMask(data, qsizetype(ico_detail::U32(data, 6 + 16 * i + 12)), image);
        images.append(image);
    }
    return images;
}

// The icon for a window: per size, the last image of that size, which in a group ordered by
// colour depth (as ours is) is the one with the most colours.
inline QIcon IcoIcon(const QString& path)
{
    QIcon icon;
    const QList<QImage> images = ReadIcoImages(path);
    for (qsizetype i = 0; i < images.size(); ++i) {
        bool deeperFollows = false;
        for (qsizetype j = i + 1; j < images.size(); ++j)
            deeperFollows |= images[j].size() == images[i].size();
        if (!deeperFollows)
            icon.addPixmap(QPixmap::fromImage(images[i]));
    }
    return icon;
}
