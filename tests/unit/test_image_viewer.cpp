// The picture viewer: its size on the screen and the temporary file it shows the picture from.
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "output_capture.h"
#include "util/show_image_util.h"
#include "workdir.h"

using namespace show_image_util;

namespace {

// What the viewer showed, seen from inside the modal run.
struct Seen {
    bool ran = false;
    QString title;
    bool file_existed = false;
    QByteArray file_bytes;
    QRect label_geometry;
    QSize pixmap_size;
    bool scaled = false;
    QSize client_size;
};

}  // namespace

class TestImageViewer : public QObject {
    Q_OBJECT

private:
    Seen seen;
    // What runs the viewer in every test: it records what the viewer held.
    DialogRunner runner;

    void install_runner(bool fail = false)
    {
        seen = Seen{};
        runner = [this, fail](QDialog& dialog) {
            seen.ran = true;
            seen.title = dialog.windowTitle();
            QFile file(QDir::current().filePath(QStringLiteral("collection.jpg")));
            seen.file_existed = file.exists();
            if (file.open(QIODevice::ReadOnly))
                seen.file_bytes = file.readAll();
            const auto labels = dialog.findChildren<QLabel*>();
            if (labels.size() == 1) {
                seen.label_geometry = labels[0]->geometry();
                seen.pixmap_size = labels[0]->pixmap(Qt::ReturnByValue).size();
                seen.scaled = labels[0]->hasScaledContents();
            }
            dialog.show();
            seen.client_size = dialog.size();
            dialog.close();
            if (fail)
                throw std::runtime_error("the window system refused the dialog");
        };
    }

private slots:
    void cleanup() { runner = {}; }

    void fits_the_screen_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::newRow("screen-sized") << QSize(1920, 1080) << QSize(1742, 980);
        QTest::newRow("twice the screen") << QSize(3840, 2160) << QSize(1742, 980);
        QTest::newRow("portrait") << QSize(1080, 1920) << QSize(551, 980);
        QTest::newRow("small") << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("as wide as the screen, low") << QSize(1920, 900) << QSize(1920, 900);
        QTest::newRow("wide, cut toward zero") << QSize(3000, 1001) << QSize(1920, 640);
        QTest::newRow("exactly the free height") << QSize(500, 980) << QSize(500, 980);
        QTest::newRow("not a picture") << QSize(0, 0) << QSize(0, 0);
    }
    void fits_the_screen()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QCOMPARE(fit_to_screen(QSize(1920, 1080), picture), client);
    }

    void shows_the_picture_and_removes_the_file()
    {
        TempWorkdir dir;
        install_runner();
        std::unique_ptr<QDialog> slot;
        const QByteArray picture = png_bytes(300, 200);

        show_image(slot, QStringLiteral("摸鱼人日历"), picture, runner);

        QVERIFY(seen.ran);
        QCOMPARE(seen.title, QStringLiteral("摸鱼人日历"));
        QVERIFY(seen.file_existed);
        QCOMPARE(seen.file_bytes, picture);
        QCOMPARE(seen.label_geometry, QRect(0, 0, 300, 200));
        QCOMPARE(seen.pixmap_size, QSize(300, 200));
        QVERIFY(seen.scaled);
        QCOMPARE(seen.client_size, QSize(300, 200));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("collection.jpg"))));
        QVERIFY(slot);
        QCOMPARE(slot->windowTitle(), QStringLiteral("摸鱼人日历"));
    }

    // A picture larger than the screen is scaled once, to the viewer's size: no paint of the viewer
    // scales the whole picture again.
    void large_picture_fits_the_primary_screen_data()
    {
        QTest::addColumn<QSize>("picture");
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QTest::newRow("twice as wide as the screen") << QSize(screen.width() * 2, screen.height());
        QTest::newRow("5000 x 5000") << QSize(5000, 5000);
    }
    void large_picture_fits_the_primary_screen()
    {
        QFETCH(QSize, picture);
        TempWorkdir dir;
        install_runner();
        std::unique_ptr<QDialog> slot;
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();

        show_image(slot, QStringLiteral("必应每日一图"), png_bytes(picture.width(), picture.height()), runner);

        // Narrowed to the screen's width, then no higher than the screen height less 100.
        QSize expected = picture.width() > screen.width()
                             ? QSize(screen.width(), int(double(screen.width()) / picture.width() * picture.height()))
                             : picture;
        if (expected.height() > screen.height() - 100)
            expected =
                QSize(int(double(screen.height() - 100) / expected.height() * expected.width()), screen.height() - 100);
        QCOMPARE(seen.label_geometry.size(), expected);
        QCOMPARE(seen.client_size, expected);
        QCOMPARE(seen.pixmap_size, expected);
    }

    // Bytes that are no picture open no viewer (an empty window would tell nothing): the viewer prints
    // why, keeps the dialog it held, and leaves no file behind.
    void undecodable_bytes_open_no_viewer()
    {
        TempWorkdir dir;
        install_runner();
        std::unique_ptr<QDialog> slot = std::make_unique<QDialog>();
        QDialog* before = slot.get();
        OutputCapture out;
        show_image(slot, QStringLiteral("必应每日一图"), QByteArray("<html>not found</html>"), runner);
        QVERIFY(!seen.ran);
        QCOMPARE(slot.get(), before);
        QVERIFY2(out.text().contains(QStringLiteral("不是可识别的图片")), qPrintable(out.text()));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("collection.jpg"))));
    }

    void null_bytes_show_nothing()
    {
        TempWorkdir dir;
        install_runner();
        std::unique_ptr<QDialog> slot;
        show_image(slot, QStringLiteral("摸鱼人日历"), QByteArray(), runner);
        QVERIFY(!seen.ran);
        QVERIFY(!slot);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("collection.jpg"))));
    }

    void failure_while_showing_removes_the_file()
    {
        TempWorkdir dir;
        install_runner(true);
        std::unique_ptr<QDialog> slot;
        show_image(slot, QStringLiteral("摸鱼人日历"), png_bytes(10, 10), runner);
        QVERIFY(seen.file_existed);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("collection.jpg"))));
    }

    void unwritable_file_shows_nothing()
    {
        TempWorkdir dir;
        install_runner();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("collection.jpg")));
        std::unique_ptr<QDialog> slot;
        show_image(slot, QStringLiteral("摸鱼人日历"), png_bytes(10, 10), runner);
        QVERIFY(!seen.ran);
        QVERIFY(!slot);
        // What stood there before is none of the viewer's business.
        QVERIFY(QFileInfo(dir.file(QStringLiteral("collection.jpg"))).isDir());
    }

    void next_viewer_replaces_the_last()
    {
        TempWorkdir dir;
        install_runner();
        std::unique_ptr<QDialog> slot;
        show_image(slot, QStringLiteral("first"), png_bytes(10, 10), runner);
        QPointer<QDialog> first = slot.get();
        show_image(slot, QStringLiteral("second"), png_bytes(20, 20), runner);
        QVERIFY(first.isNull());
        QCOMPARE(slot->windowTitle(), QStringLiteral("second"));
    }
};

QTEST_MAIN(TestImageViewer)
#include "test_image_viewer.moc"
