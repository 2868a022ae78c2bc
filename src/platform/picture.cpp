#include "platform/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <stdexcept>

#include "platform/failure.h"
#include "platform/regular_file.h"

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
// limits. A screen side of 0 takes the frame's. A frame of no size stays so, and is refused: there is
// nothing to show, and the decoder would still fill the whole screen.
QSize canvas_size(const QImageReader& reader, const QByteArray& bytes, const QSize& size)
{
    if (size.isEmpty() || reader.format() != "gif" || bytes.size() < 10)
        return size;
    const auto side = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    return QSize(qMax(size.width(), side(6)), qMax(size.height(), side(8)));
}

// A reader of bytes in one known format, which asks no other plugin: a file that merely calls itself a
// picture never reaches the decoders of vector or document formats, which may open what it names.
struct Reader {
    explicit Reader(const QByteArray& bytes, const char* format) : reader(&buffer, format)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
    }
    QBuffer buffer;
    QImageReader reader;
};

const char* checked_format(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse(QStringLiteral("回答是空的, 不是图片"));
    const char* format = format_of(bytes);
    if (!format)
        refuse(QStringLiteral("回答不是可识别的图片 (%1 字节; 只接受 PNG、JPEG、GIF、WebP、BMP)").arg(bytes.size()));
    return format;
}

}  // namespace

const char* format_of(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    // "BM", the file header's 14 bytes and at least the smallest information header's 12.
    if (bytes.size() >= 26 && bytes.startsWith("BM"))
        return "bmp";
    return nullptr;
}

QSize checked_size(const QByteArray& bytes)
{
    Reader read(bytes, checked_format(bytes));
    QImageReader& reader = read.reader;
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
    Reader read(bytes, format_of(bytes));
    QImage image;
    if (!read.reader.read(&image) || image.isNull())
        refuse(QStringLiteral("图片无法解码: %1").arg(read.reader.errorString()));
    return image;
}

QImage read_own(const QString& path, const char* format)
{
    // Checked before it is read: a FIFO or a device in a picture's place must not hang the panel.
    QString why;
    const std::optional<QByteArray> bytes =
        regular_file::read_all(path, 64 * 1024 * 1024, &why, regular_file::Owner::installed);
    if (!bytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace picture
