// What KWin shows in an area of its output, as a PNG picture: KWin's own screenshot interface on the
// session bus (KWin 5.27 offers no screencopy protocol to a Wayland client). KWin writes the raw pixels
// into a pipe it is handed and describes them in its answer.
//
//   kwin_screenshot X Y WIDTH HEIGHT OUT.png
//
// KWin answers only a program whose menu entry (a .desktop file with this program as its Exec) lists
// org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces; the test writes one for it.
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <cerrno>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: kwin_screenshot X Y WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        std::perror("pipe");
        return 1;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                       QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
    {
        const QDBusUnixFileDescriptor write_end(pipe_ends[1]);
        call << args.at(1).toInt() << args.at(2).toInt() << args.at(3).toUInt() << args.at(4).toUInt() << QVariantMap()
             << QVariant::fromValue(write_end);
    }
    // KWin answers first and then writes the picture, whose size its answer gives.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    close(pipe_ends[1]);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "KWin did not take the screenshot: %s\n", qPrintable(reply.errorMessage()));
        return 1;
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toUInt());
    if (width <= 0 || height <= 0 || stride <= 0 || stride < width) {
        std::fprintf(stderr, "KWin described no picture: %dx%d, stride %d\n", width, height, stride);
        return 1;
    }
    const qint64 size = qint64(stride) * height;
    QByteArray pixels(int(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = read(pipe_ends[0], pixels.data() + got, size_t(size - got));
        if (n > 0)
            got += n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipe_ends[0]);
    if (got < size) {
        std::fprintf(stderr, "KWin's screenshot is not whole: %lld of %lld bytes\n", got, size);
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride, format);
    if (!image.save(args.at(5), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(args.at(5)));
        return 1;
    }
    return 0;
}
