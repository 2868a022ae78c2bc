// Pictures from outside are checked before they are decoded: a small file that declares a huge canvas
// is refused from its header, without the memory the canvas would take.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <QtTest>
#include <stdexcept>

#include "output_capture.h"
#include "platform/picture.h"

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return out + type + data + crc;
}

// The 33 bytes of a PNG's signature and header, declaring a canvas, and nothing of its pixels.
QByteArray png_header(quint32 width, quint32 height, quint8 bit_depth = 8, quint8 colour_type = 6)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = char(bit_depth);
    ihdr[9] = char(colour_type);
    // The reader reads the header up to the first data chunk, whose content it does not look at yet.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, 0)) +
           chunk("IEND", {});
}

// A GIF whose logical screen is screen_width x screen_height and whose one frame, at the top left, is
// frame_width x frame_height, with a few bytes of pixels.
QByteArray gif_screen(quint16 screen_width, quint16 screen_height, quint16 frame_width, quint16 frame_height)
{
    QByteArray out("GIF89a");
    const auto side = [&out](quint16 v) { out += char(v & 0xff), out += char(v >> 8); };
    side(screen_width), side(screen_height);
    out += QByteArray(3, '\0');  // no colour table, background, aspect
    out += ',';
    side(0), side(0), side(frame_width), side(frame_height);
    out += '\0';
    return out + QByteArray("\x02\x02\x4c\x01\x00;", 7);  // LZW code size 2, one block, end
}

// The process's peak resident memory so far, in bytes.
qint64 peak_resident_bytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

}  // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void refused_before_decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("no bytes") << QByteArray() << QStringLiteral("空");
        QTest::newRow("a web page") << QByteArray("<html><body>404</body></html>")
                                    << QStringLiteral("不是可识别的图片");
        QTest::newRow("20000 x 20000 declared") << png_header(20000, 20000) << QStringLiteral("太大");
        QTest::newRow("just over 40 megapixels") << png_header(8000, 5001) << QStringLiteral("太大");
        // 16 bits a channel decode to 8 bytes a pixel: 36 megapixels would take 288 MiB.
        QTest::newRow("36 megapixels at 16 bits") << png_header(6000, 6000, 16) << QStringLiteral("太大");
        QTest::newRow("a canvas of no size") << png_header(0, 100) << QString();
        // The reader's size() gives 8000 x 100, the frame, while the decoder fills the 640 MB screen.
        QTest::newRow("GIF screen of 160 megapixels, frame of 0.8")
            << gif_screen(8000, 20000, 8000, 100) << QStringLiteral("太大");
        // A frame of no height: nothing to show, but the decoder would still fill the 29-megapixel screen.
        QTest::newRow("GIF frame of no height on a large screen")
            << gif_screen(8000, 3616, 25, 0) << QStringLiteral("没有声明有效的尺寸");
    }
    void refused_before_decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        OutputCapture err(2);  // the PNG reader complains about the empty canvas on standard error
        try {
            picture::decode(bytes);
            QFAIL("accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(why), e.what());
        }
        // Refused from the header: the canvas was never allocated.
        QVERIFY2(peak_resident_bytes() < 100LL * 1024 * 1024, qPrintable(QString::number(peak_resident_bytes())));
    }

    void within_the_limits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // Only the header is read here: the declared size is what is checked.
        QTest::newRow("40 megapixels exactly, 8 bits") << png_header(8000, 5000) << QSize(8000, 5000);
        QTest::newRow("32 megapixels at 16 bits (256 MiB)") << png_header(4096, 8192, 16) << QSize(4096, 8192);
        QTest::newRow("GIF: the screen, not the smaller frame")
            << gif_screen(3000, 3000, 100, 100) << QSize(3000, 3000);
        QTest::newRow("GIF: a screen side of 0 takes the frame's") << gif_screen(0, 50, 40, 30) << QSize(40, 50);
    }
    void within_the_limits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QCOMPARE(picture::checked_size(bytes), size);
    }

    // The five raster formats the services send decode; what Qt could also read but a service has no
    // reason to send (pictures that name other files, documents, icons) is refused by its first bytes,
    // before any decoder sees it.
    void ordinary_picture_decodes_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("png");
        QTest::newRow("JPEG") << QByteArray("jpeg");
        QTest::newRow("GIF") << QByteArray("gif");
        QTest::newRow("WebP") << QByteArray("webp");
        QTest::newRow("BMP") << QByteArray("bmp");
    }
    void ordinary_picture_decodes()
    {
        QFETCH(QByteArray, format);
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (format == "gif") {  // Qt writes no GIF: the seed of the fuzz target stands in
            QFile seed(QStringLiteral(VANTOR_SOURCE_DIR "/tests/fuzz/corpus/picture/gif_4x4"));
            QVERIFY(seed.open(QIODevice::ReadOnly));
            bytes = seed.readAll();
            image = image.scaled(4, 4);
        } else {
            QVERIFY2(image.save(&buffer, format.constData()), "no writer for the format: is its plugin installed?");
        }
        QCOMPARE(QByteArray(picture::format_of(bytes)), format);
        QCOMPARE(picture::decode(bytes).size(), image.size());
    }

    void other_formats_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" height=\"8\">"
            "<image xlink:href=\"file:///etc/passwd\" width=\"8\" height=\"8\"/></svg>";
        QTest::newRow("SVG naming a local file") << svg;
        QTest::newRow("SVG after an XML declaration") << "<?xml version=\"1.0\"?>" + svg;
        QTest::newRow("XPM") << QByteArray("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #000000\", \"a\"};\n");
        QTest::newRow("PDF") << QByteArray("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
        QTest::newRow("PPM") << QByteArray("P6\n1 1\n255\n\x00\x00\x00", 14);
        QTest::newRow("ICO") << QByteArray("\x00\x00\x01\x00\x01\x00\x01\x01\x00\x00\x01\x00\x20\x00", 14) +
                                    QByteArray(32, '\0');
        QTest::newRow("plain text") << QByteArray("今天也要开心");
        QTest::newRow("PNG's signature cut short") << QByteArray("\x89PNG\r\n", 6);
        QTest::newRow("RIFF that is not WebP") << QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16);
    }
    void other_formats_refused()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(picture::format_of(bytes), nullptr);
        try {
            picture::decode(bytes);
            QFAIL("accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("只接受 PNG、JPEG、GIF、WebP、BMP")),
                     e.what());
        }
    }

    // A header that promises pixels the file does not hold does not decode.
    void header_without_pixels_fails_to_decode()
    {
        OutputCapture err(2);
        QVERIFY_EXCEPTION_THROWN(picture::decode(png_header(64, 48)), std::runtime_error);
    }
};

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
