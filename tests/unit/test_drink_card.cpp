// The drinking card: its text and the progress arc's span for each count, target and text mode, and
// what the painted card shows.
#include <QPainter>
#include <QtMath>
#include <QtTest>

#include "module/drink_paint.h"

namespace {

// The ring: centre (102, 353), radius 60, in panel pixels.
constexpr double centre_x = 102;
constexpr double centre_y = 353;
constexpr double radius = 60;

// The panel pixel on the ring at a clock angle in degrees (0 at twelve o'clock, clockwise).
QPoint on_ring(double clock_degrees)
{
    const double a = qDegreesToRadians(clock_degrees);
    return QPoint(qRound(centre_x + radius * qSin(a)), qRound(centre_y - radius * qCos(a)));
}

QImage render(int schedule, int drinking_count, const QString& view_message)
{
    QImage image(220, 450, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drink_paint::paint_card(painter, schedule, drinking_count, view_message);
    painter.end();
    return image;
}

// The opaque progress arc paints black; the background ring alone is a light grey on the white card.
bool dark(const QImage& image, const QPoint& p) { return qGray(image.pixel(p)) < 100; }

}  // namespace

class TestDrinkCard : public QObject {
    Q_OBJECT

private slots:
    void text_and_span_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("span");
        QTest::newRow("nothing yet") << 8 << 0 << "positive"
                                     << "今天第0杯水" << 0;
        QTest::newRow("counting up") << 8 << 3 << "positive"
                                     << "今天第3杯水" << -2160;
        QTest::newRow("cups left") << 8 << 3 << "negative"
                                   << "还有5杯水" << -2160;
        QTest::newRow("any other mode counts down") << 8 << 3 << "倒着"
                                                    << "还有5杯水" << -2160;
        QTest::newRow("target reached") << 8 << 8 << "negative"
                                        << "8杯水目标完成" << -5760;
        QTest::newRow("beyond the target") << 8 << 10 << "negative"
                                           << "今天第10杯水" << -7200;
        QTest::newRow("a seventh: truncated, not rounded") << 7 << 1 << "positive"
                                                           << "今天第1杯水" << -822;
        QTest::newRow("a third") << 3 << 1 << "negative"
                                 << "还有2杯水" << -1920;
        QTest::newRow("target 0, nothing counted") << 0 << 0 << "negative"
                                                   << "0杯水目标完成" << 0;
        QTest::newRow("target 0, cups counted") << 0 << 3 << "negative"
                                                << "今天第3杯水" << 0;
        QTest::newRow("target 0, counting up") << 0 << 2 << "positive"
                                               << "今天第2杯水" << 0;
        QTest::newRow("a negative target draws no arc") << -4 << 2 << "positive"
                                                        << "今天第2杯水" << 0;
        QTest::newRow("many turns, no overflow") << 1 << 1000000 << "positive"
                                                 << "今天第1000000杯水" << -2147483647 - 1;
    }
    void text_and_span()
    {
        QFETCH(int, target);
        QFETCH(int, count);
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(int, span);
        QCOMPARE(drink_paint::drink_text(count, target, mode), text);
        QCOMPARE(drink_paint::progress_span(count, target), span);
    }

    void painted_ring_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("arc_end");  // clock degrees where the progress arc ends; -1: no arc
        // A quarter: the arc runs from twelve to three o'clock, clockwise.
        QTest::newRow("a quarter") << 4 << 1 << 90.0;
        QTest::newRow("three eighths") << 8 << 3 << 135.0;
        QTest::newRow("target 0: no arc") << 0 << 3 << -1.0;
    }
    void painted_ring()
    {
        QFETCH(int, target);
        QFETCH(int, count);
        QFETCH(double, arc_end);
        const QImage image = render(count, target, QStringLiteral("positive"));

        // The card itself: nearly white inside its rounded rectangle.
        QVERIFY(qGray(image.pixel(30, 290)) > 240);
        if (arc_end < 0) {
            for (double deg = 10; deg < 360; deg += 30)
                QVERIFY2(!dark(image, on_ring(deg)), qPrintable(QString::number(deg)));
            return;
        }
        // Dark along the arc up to its end, light beyond it (a round cap reaches only 2.5 pixels on).
        QVERIFY(dark(image, on_ring(arc_end / 2)));
        QVERIFY(dark(image, on_ring(arc_end - 3)));
        QVERIFY(!dark(image, on_ring(arc_end + 15)));
        QVERIFY(!dark(image, on_ring(arc_end + (360 - arc_end) / 2)));
        // The background ring shows there, grey and not white.
        QVERIFY(qGray(image.pixel(on_ring(arc_end + (360 - arc_end) / 2))) < 235);
    }

    void full_target_closes_the_ring()
    {
        const QImage image = render(8, 8, QStringLiteral("negative"));
        for (double deg = 0; deg < 360; deg += 15)
            QVERIFY2(dark(image, on_ring(deg)), qPrintable(QString::number(deg)));
    }

    void text_is_drawn_in_the_middle()
    {
        const QImage image = render(3, 8, QStringLiteral("negative"));
        int dark_pixels = 0;
        for (int y = 340; y < 366; ++y)
            for (int x = 62; x < 142; ++x)
                dark_pixels += qGray(image.pixel(x, y)) < 128;
        QVERIFY2(dark_pixels > 20, qPrintable(QString::number(dark_pixels)));
        // Nothing is drawn outside the card.
        QCOMPARE(image.pixel(5, 5), QColor(Qt::white).rgb());
        QCOMPARE(image.pixel(200, 440), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TestDrinkCard)
#include "test_drink_card.moc"
