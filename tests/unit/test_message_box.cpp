// The boxes that show outside text: a text is shown at most max_shown_chars long, with a note of what
// was left out, as plain text, and a box never grows past the work area: a tall text scrolls inside a
// box whose button stays on screen.
#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QStyle>
#include <QtTest>

#include "widgets/message_box.h"
#include "widgets/steady_icon_style.h"

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    // As the program starts.
    void initTestCase() { SteadyIconStyle::install(); }

    void long_texts_are_cut_with_a_note_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kept");
        const int max = message_box::max_shown_chars;
        QTest::newRow("short") << QStringLiteral("切洋葱前把刀在冷水里浸一下就不会流泪。") << -1;
        QTest::newRow("exactly the most") << QString(max, QChar(0x6c34)) << -1;
        QTest::newRow("one more") << QString(max + 1, QChar(0x6c34)) << max;
        QTest::newRow("2 MB") << QString(700000, QChar(0x6c34)) << max;
        // A character outside the BMP across the cut is kept whole or left out whole.
        QTest::newRow("emoji across the cut") << QString(max - 1, QLatin1Char('a')) + QStringLiteral("😀😀") << max - 1;
    }

    void long_texts_are_cut_with_a_note()
    {
        QFETCH(QString, text);
        QFETCH(int, kept);
        const QString shown = message_box::shown_text(text);
        if (kept < 0) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY(shown.startsWith(text.left(kept)));
        const QString note = shown.mid(kept);
        QCOMPARE(note, QStringLiteral("\n\n……(全文共%1个字符,此处只显示前%2个)").arg(text.size()).arg(kept));
    }

    // Laid out as shown: the box, frame allowance included, stands in the work area; the text is plain
    // text; a text taller than the area scrolls, and the button is inside the area.
    void boxes_fit_the_work_area_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one line") << QStringLiteral("<b>不是标记</b> 切洋葱前把刀在冷水里浸一下") << false;
        QTest::newRow("4000 characters without a break") << QString(4000, QChar(0x6c34)) << true;
        QTest::newRow("3000 empty lines") << QString(3000, QLatin1Char('\n')) + QStringLiteral("末") << true;
        // Tabs are laid out wider than a plain measure of the text says.
        QTest::newRow("a line of tabs") << QStringLiteral("历\t").repeated(300) << true;
        QTest::newRow("a 2 MB text as shown")
            << message_box::shown_text(QStringLiteral("早上好，愿你今天也元气满满。\n").repeated(150000)) << true;
    }

    void boxes_fit_the_work_area()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        const QRect area(0, 0, 1024, 600);
        const std::unique_ptr<QDialog> box =
            message_box::make_box(message_box::Kind::information, nullptr, QStringLiteral("早安心语"), text, area);
        QElapsedTimer took;
        took.start();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(
            area.contains(box->geometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box->x()).arg(box->y()).arg(box->width()).arg(box->height())));
        QCOMPARE(box->findChild<QScrollArea*>() != nullptr, scrolls);
        QCOMPARE(qobject_cast<QMessageBox*>(box.get()) == nullptr, scrolls);
        bool text_found = false;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() != text)
                continue;
            text_found = true;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QVERIFY(text_found);
        QAbstractButton* ok = nullptr;
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text().contains(QStringLiteral("OK")))
                ok = button;
        QVERIFY(ok);
        const QRect on_screen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        QVERIFY2(area.contains(on_screen),
                 qPrintable(QStringLiteral("OK at %1,%2").arg(on_screen.x()).arg(on_screen.y())));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!box->isVisible());
    }

    // Qt keeps the pixmaps an icon is drawn from in its global cache, under keys made from the icon's
    // own pixmaps: a box whose icons were new would leave new entries there, box after box. So the
    // style the program installs hands each box the icons of the box before it, drawn from the very
    // same pixmaps (where the platform gives buttons icons, as under X11, the OK button's mark too).
    void boxes_get_the_icons_of_the_box_before_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("information") << int(QStyle::SP_MessageBoxInformation);
        QTest::newRow("error") << int(QStyle::SP_MessageBoxCritical);
        QTest::newRow("OK button") << int(QStyle::SP_DialogOkButton);
        QTest::newRow("close button") << int(QStyle::SP_DialogCloseButton);
    }

    void boxes_get_the_icons_of_the_box_before()
    {
        QFETCH(int, icon);
        QMessageBox first_box;
        QMessageBox second_box;
        const QIcon first = first_box.style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, &first_box);
        const QIcon second = second_box.style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, &second_box);
        QVERIFY(!first.isNull());
        for (const int size : {16, 32})
            QCOMPARE(second.pixmap(size).cacheKey(), first.pixmap(size).cacheKey());
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
