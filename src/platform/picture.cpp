#include "platform/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <stdexcept>

#include "platform/failure.h"

namespace picture {
namespace {

[[noreturn]] void refuse(const QString& why) { throw Failure(why); }

// The bytes of one pixel once decoded, by the format the reader says it will produce (16-bit PNGs
// decode to 64-bit pixels); 4 when it cannot tell beforehand.
qint64 decoded_pixel_bytes(const QImageReader& reader)
{
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Invalid)
        return 4;
    return qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The canvas the reader will allocate for a picture of the given size(). A GIF decodes to its logical
// screen (bytes 6 to 9, little-endian), but size() gives the first frame's extent instead when the screen
// is many times larger than the frame, so a file of a few bytes declaring a huge screen would pass the
// limits. A screen side of 0 takes the frame's.
QSize canvas_size(const QImageReader& reader, const QByteArray& bytes, const QSize& size)
{
    if (!size.isValid() || reader.format() != "gif" || bytes.size() < 10)
        return size;
    const auto side = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    return QSize(qMax(size.width(), side(6)), qMax(size.height(), side(8)));
}

}  // namespace

QSize checked_size(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse(QStringLiteral("回答是空的, 不是图片"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        refuse(QStringLiteral("回答不是可识别的图片 (%1 字节)").arg(bytes.size()));
    const QSize size = canvas_size(reader, bytes, reader.size());
    if (!size.isValid() || size.isEmpty())
        refuse(QStringLiteral("图片没有声明有效的尺寸"));
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > max_pixels || pixels * decoded_pixel_bytes(reader) > max_decoded_bytes)
        refuse(QStringLiteral("图片太大: %1 x %2 像素").arg(size.width()).arg(size.height()));
    return size;
}

QImage decode(const QByteArray& bytes)
{
    checked_size(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        refuse(QStringLiteral("图片无法解码: %1").arg(reader.errorString()));
    return image;
}

QImage read_own(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace picture
