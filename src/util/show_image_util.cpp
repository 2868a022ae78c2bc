#include "util/show_image_util.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <exception>
#include <stdexcept>

#include "my_pyqt_form.h"
#include "platform/console.h"
#include "platform/picture.h"
#include "platform/regular_file.h"
#include "platform/write_fully.h"

namespace show_image_util {
namespace {

void print_failure(const QString& message) { console::out(message); }

// Once armed, deletes the temporary picture when the viewer ends, however it ends.
class TemporaryPicture {
public:
    explicit TemporaryPicture(const QString& path) : path_(path) {}
    ~TemporaryPicture()
    {
        if (armed_ && QFile::exists(path_) && !QFile::remove(path_))
            print_failure(QStringLiteral("cannot delete %1").arg(path_));
    }
    void arm() { armed_ = true; }
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;

private:
    QString path_;
    bool armed_ = false;
};

}  // namespace

QString temporary_file_name() { return QStringLiteral("collection.jpg"); }

QSize fit_to_screen(const QSize& screen, const QSize& picture)
{
    const int screen_width = screen.width();
    const int max_height = screen.height() - 100;
    int w = picture.width();
    int h = picture.height();
    if (w > screen_width) {
        h = static_cast<int>(static_cast<double>(screen_width) / w * h);
        w = screen_width;
    }
    if (h > max_height) {
        w = static_cast<int>(static_cast<double>(max_height) / h * w);
        h = max_height;
    }
    return QSize(w, h);
}

Screen primary_screen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("there is no screen to show the picture on");
    return {screen->geometry().size(), screen->devicePixelRatio()};
}

ViewerPicture prepare_picture(const QByteArray& image_data, const Screen& screen)
{
    // Decoded from the bytes, after the check of its declared size: a picture too large to show is
    // refused before it takes the memory, and no empty viewer opens for one that does not decode.
    QImage picture = picture::decode(image_data);
    const QSize client = fit_to_screen(screen.size, picture.size());
    const QSize pixels = (QSizeF(client) * screen.pixel_ratio).toSize();
    if (!client.isEmpty() && picture.size() != pixels) {
        picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(screen.pixel_ratio);
    }
    return {picture, client};
}

void show_prepared(std::unique_ptr<QDialog>& dialog_slot, const QString& title, const QByteArray& image_data,
                   const ViewerPicture& prepared, std::exception_ptr failure, const DialogRunner& runner)
{
    if (image_data.isNull())
        return;
    try {
        if (failure)
            std::rethrow_exception(failure);
        const QString path = QDir::current().filePath(temporary_file_name());
        TemporaryPicture cleanup(path);
        {
            // A FIFO, a link or another user's file in the picture's place is refused, never written to.
            regular_file::Outcome opened = regular_file::open(path, regular_file::Mode::replace);
            QFile file;
            if (!opened.ok() || !file.open(opened.file.fd(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                                           QFileDevice::AutoCloseHandle))
                throw std::runtime_error(QStringLiteral("cannot write %1: %2")
                                             .arg(path, opened.ok() ? file.errorString() : opened.refused)
                                             .toStdString());
            opened.file.release();
            cleanup.arm();
            if (!write_fully(file, image_data.constData(), image_data.size()))
                throw std::runtime_error(
                    QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
        }

        dialog_slot = std::make_unique<QDialog>();
        QDialog& dialog = *dialog_slot;
        dialog.setWindowTitle(title);

        auto* label = new QLabel(QStringLiteral("show"), &dialog);
        label->setPixmap(QPixmap::fromImage(prepared.picture));
        label->setGeometry(0, 0, prepared.client.width(), prepared.client.height());
        label->setScaledContents(true);

        if (runner)
            runner(dialog);
        else
            dialog.exec();
    } catch (const std::exception& e) {
        print_failure(QString::fromUtf8(e.what()));
    }
}

void show_image(std::unique_ptr<QDialog>& dialog_slot, const QString& title, const QByteArray& image_data,
                const DialogRunner& runner)
{
    if (image_data.isNull())
        return;
    ViewerPicture prepared;
    std::exception_ptr failure;
    try {
        prepared = prepare_picture(image_data, primary_screen());
    } catch (...) {
        failure = std::current_exception();
    }
    show_prepared(dialog_slot, title, image_data, prepared, failure, runner);
}

void show_image_window(MyPyQtForm* main_object, const QString& title, const QByteArray& image_data)
{
    show_image(main_object->dialog_fault, title, image_data, main_object->services.run_viewer);
}

}  // namespace show_image_util
