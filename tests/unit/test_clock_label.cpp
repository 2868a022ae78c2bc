// The clock label: it looks as a plain label with the same text does, and a new time repaints only
// the characters that changed, leaving on screen exactly what a fresh label would show.
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>

#include "my_pyqt/clock_label.h"
#include "platform/fonts.h"

namespace {

// The panel's clock: 191 x 41, the panel's face at 24 points, centred, on its own white background.
template <typename Label>
void style_as_panel_clock(Label* label)
{
    label->resize(191, 41);
    QFont font(QStringLiteral("思源黑体"));
    font.setPointSize(24);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

QImage rendered(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage plain_label(const QString& text)
{
    QLabel label(text);
    style_as_panel_clock(&label);
    return rendered(&label);
}

// The smallest rectangle holding every pixel that is not white.
QRect ink(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels whose grey differs by more than a quarter of the range.
int clearly_different(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++count;
    return count;
}

// Records the region of every paint event the label gets.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

}  // namespace

class TestClockLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        fonts::map_missing_families();
        fonts::use_panel_face_by_default();
    }

    void looks_like_a_plain_label_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("the panel's clock") << QStringLiteral("   09:31:07");
        QTest::newRow("ones (narrow digits)") << QStringLiteral("   11:11:11");
        QTest::newRow("midnight") << QStringLiteral("   00:00:00");
        QTest::newRow("no leading blanks") << QStringLiteral("23:59:58");
        QTest::newRow("other characters, drawn by the label") << QStringLiteral("时钟 12:00");
    }
    void looks_like_a_plain_label()
    {
        QFETCH(QString, text);
        ClockLabel clock;
        style_as_panel_clock(&clock);
        clock.set_clock_text(text);
        QCOMPARE(clock.text(), text);
        const QImage expected = plain_label(text);
        const QImage actual = rendered(&clock);
        QCOMPARE(actual.size(), expected.size());
        const QRect expected_ink = ink(expected);
        const QRect actual_ink = ink(actual);
        QVERIFY2(!expected_ink.isEmpty(), "the plain label drew nothing");
        // The same place to the pixel (antialiased edges may differ by one), the same strokes.
        QVERIFY2(qAbs(actual_ink.left() - expected_ink.left()) <= 1 &&
                     qAbs(actual_ink.right() - expected_ink.right()) <= 1 &&
                     qAbs(actual_ink.top() - expected_ink.top()) <= 1 &&
                     qAbs(actual_ink.bottom() - expected_ink.bottom()) <= 1,
                 qPrintable(QStringLiteral("ink at %1,%2 %3x%4, a plain label's at %5,%6 %7x%8")
                                .arg(actual_ink.x())
                                .arg(actual_ink.y())
                                .arg(actual_ink.width())
                                .arg(actual_ink.height())
                                .arg(expected_ink.x())
                                .arg(expected_ink.y())
                                .arg(expected_ink.width())
                                .arg(expected_ink.height())));
        const int different = clearly_different(actual, expected);
        QVERIFY2(different <= expected_ink.width() * expected_ink.height() / 50,
                 qPrintable(QStringLiteral("%1 pixels clearly differ").arg(different)));
    }

    void a_new_time_repaints_what_changed_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("one_character");
        QTest::newRow("next second") << QStringLiteral("   12:34:56") << QStringLiteral("   12:34:57") << true;
        QTest::newRow("narrow to wide digit")
            << QStringLiteral("   11:11:11") << QStringLiteral("   11:11:18") << false;
        QTest::newRow("next hour") << QStringLiteral("   12:59:59") << QStringLiteral("   13:00:00") << false;
        QTest::newRow("to a text of another length")
            << QStringLiteral("   12:59:59") << QStringLiteral("12:59") << false;
        QTest::newRow("to other characters") << QStringLiteral("   12:59:59") << QStringLiteral("时钟") << false;
    }
    void a_new_time_repaints_what_changed()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, one_character);
        QWidget window;
        window.resize(231, 81);
        auto* clock = new ClockLabel(&window);
        style_as_panel_clock(clock);
        clock->move(20, 20);
        clock->set_clock_text(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintRecorder recorder;
        clock->installEventFilter(&recorder);

        clock->set_clock_text(after);
        QCOMPARE(clock->text(), after);
        QTRY_VERIFY(recorder.paints > 0);
        const QRect painted = recorder.painted.boundingRect();
        if (one_character)
            QVERIFY2(painted.width() < clock->width() / 6 && painted.left() > clock->width() / 2,
                     qPrintable(QStringLiteral("repainted %1 px from x %2").arg(painted.width()).arg(painted.left())));

        // What is on screen now is what a label that showed the new time from the start shows.
        const QImage on_screen =
            window.screen()
                ->grabWindow(window.winId(), clock->x(), clock->y(), clock->width(), clock->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        ClockLabel fresh;
        style_as_panel_clock(&fresh);
        fresh.set_clock_text(after);
        QCOMPARE(on_screen, rendered(&fresh));
    }
};

QTEST_MAIN(TestClockLabel)
#include "test_clock_label.moc"
