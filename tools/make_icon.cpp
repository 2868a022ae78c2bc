// make-icon: renders resources/icon/icon.svg into a multi-size Windows icon file, or into one PNG of
// the given size (the desktop's icon theme takes one file per size).
//   make-icon SVG ICO
//   make-icon SVG PNG SIZE
// Every size of the ICO is stored as a 32-bit BGRA bitmap with its alpha channel, which every ICO
// reader takes.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

void put16(QByteArray& out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void put32(QByteArray& out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

QByteArray bitmap_entry(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QByteArray dib;
    put32(dib, 40);  // BITMAPINFOHEADER
    put32(dib, quint32(w));
    put32(dib, quint32(h * 2));  // colour rows and mask rows
    put16(dib, 1);
    put16(dib, 32);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    for (int y = h - 1; y >= 0; --y) {  // bottom-up
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            dib.append(char(qBlue(line[x])));
            dib.append(char(qGreen(line[x])));
            dib.append(char(qRed(line[x])));
            dib.append(char(qAlpha(line[x])));
        }
    }
    const int mask_stride = ((w + 31) / 32) * 4;  // all clear: the alpha channel decides
    dib.append(QByteArray(mask_stride * h, '\0'));
    return dib;
}

QImage render(QSvgRenderer& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make-icon SVG ICO\n       make-icon SVG PNG SIZE\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 4) {
        bool ok = false;
        const int size = QByteArray(argv[3]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "not a size: %s\n", argv[3]);
            return 2;
        }
        if (!render(renderer, size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const int sizes[] = {16, 24, 32, 48, 64, 128};
    QList<QByteArray> entries;
    for (int size : sizes)
        entries.append(bitmap_entry(render(renderer, size)));
    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1);  // icon
    put16(ico, quint16(entries.size()));
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const int size = sizes[i];
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(size >= 256 ? 0 : size));
        ico.append(char(0));
        ico.append(char(0));
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, quint32(entries[i].size()));
        put32(ico, offset);
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& e : entries)
        ico.append(e);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
