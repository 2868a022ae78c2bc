// Texts as a person reads them: Qt's own words in Chinese, and county names shown whole in the weather
// card and in the city picker, measured with the font metrics of the widgets that show them. ctest runs
// this program at the scales 1, 1.5 and 2 (QT_SCALE_FACTOR).
#include <QComboBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "calendar/day_kinds.h"
#include "city.h"
#include "config/city_setting.h"
#include "month_view/day_cell.h"
#include "month_view/month_view.h"
#include "my_pyqt/fitting_label.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/fonts.h"
#include "platform/qt_translations.h"
#include "widgets/message_box.h"

namespace {

// JSON written with single quotes (moc cannot read raw string literals).
QByteArray dq(QByteArray single_quoted) { return single_quoted.replace('\'', '"'); }

// The longest county names of the region table, the one the issue was found with, and short ones.
void county_rows()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("county");
    QTest::newRow("7 characters") << "新疆"
                                  << "乌鲁木齐"
                                  << "乌鲁木齐牧试站";
    QTest::newRow("6 characters") << "内蒙古"
                                  << "通辽"
                                  << "巴雅尔吐胡硕";
    QTest::newRow("5 characters, the first found clipped") << "安徽"
                                                           << "黄山"
                                                           << "黄山风景区";
    QTest::newRow("5 characters, in a 4-character city") << "新疆"
                                                         << "喀什"
                                                         << "塔什库尔干";
    QTest::newRow("2 characters") << "浙江"
                                  << "宁波"
                                  << "余姚";
}

// Whether a label shows its whole text inside its own rectangle, in its own font.
QString fits(const QLabel* label, const QString& text)
{
    const QFontMetrics metrics(label->font());
    if (label->text() != text)
        return QStringLiteral("shows \"%1\" for \"%2\"").arg(label->text(), text);
    if (metrics.horizontalAdvance(text) > label->contentsRect().width())
        return QStringLiteral("\"%1\" needs %2 pixels, has %3")
            .arg(text)
            .arg(metrics.horizontalAdvance(text))
            .arg(label->contentsRect().width());
    if (metrics.height() > label->contentsRect().height())
        return QStringLiteral("\"%1\" needs %2 pixels of height, has %3")
            .arg(text)
            .arg(metrics.height())
            .arg(label->contentsRect().height());
    return QString();
}

// Whether a combo box's text field holds its current text whole.
QString fits(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    const int needed = QFontMetrics(box->font()).horizontalAdvance(box->currentText());
    if (needed > field.width())
        return QStringLiteral("\"%1\" needs %2 pixels, the box shows %3")
            .arg(box->currentText())
            .arg(needed)
            .arg(field.width());
    return QString();
}

}  // namespace

class TestTextsOnScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;

private slots:
    void initTestCase()
    {
        fonts::map_missing_families();
        fonts::use_panel_face_by_default();
        QVERIFY2(qt_translations::install(qApp), "qtbase_zh_CN.qm not found (package qttranslations5-l10n)");
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));
        // The boxes come up, to be read as they show.
        fixture->show_boxes();
        panel = &fixture->start_panel(PanelFixture::shown);
    }
    void cleanupTestCase() { fixture.reset(); }

    // A Reading text opens in a box whose button says 确定, as every box of the program.
    void box_button_is_chinese()
    {
        fixture->server.set_response(
            QStringLiteral("/api/dm-qiaomen"),
            {200, dq("{'data': {'content': '切洋葱前把刀浸一下。'}}"), {{"Content-Type", "application/json"}}});
        QStringList seen;
        QTimer* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, [&seen, poll] {
            // Runs inside the box's own event loop, once the answer has come and the box is up.
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                return;
            poll->deleteLater();
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            seen << box->text();
            for (QAbstractButton* button : box->buttons())
                seen << button->text();
            box->buttons().first()->click();
        });
        poll->start();
        panel->push_button_reading_life->click();
        QTRY_COMPARE(seen, (QStringList{QStringLiteral("切洋葱前把刀浸一下。"), QStringLiteral("确定")}));
    }

    // The county name keeps its right edge in the weather card and grows to the left; no name of the
    // table is cut or shrunk below 8 points.
    void weather_card_shows_the_whole_name_data() { county_rows(); }
    void weather_card_shows_the_whole_name()
    {
        QFETCH(QString, county);
        FittingLabel* label = panel->weather_position_label;
        const QString text = QStringLiteral("◉ ") + county;
        label->setText(text);
        const QString problem = fits(label, text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(label->geometry().x() + label->geometry().width(), 359);
        QVERIFY(label->geometry().x() >= 250);                               // right of today's weather text
        QVERIFY(label->geometry().y() + label->geometry().height() <= 146);  // above the kept forecast's time
        QVERIFY(label->font().pointSizeF() >= text_fit::min_point_size);
        QVERIFY(label->toolTip().isEmpty());
        if (county.size() <= 4)
            QCOMPARE(label->font().pointSizeF(), 10.0);  // short names keep the layout's size
    }

    // A list that reaches a year whose make-up days the program lacks: its seven lines and the note under
    // them fit the card together, at every scale.
    void holiday_list_and_note_fit_their_card()
    {
        fixture->set_clock(QDateTime(QDate(2026, 12, 29), QTime(9, 30, 0)));
        qputenv("VANTOR_CONTENT_API_BASE", "");
        panel->update_count_down_list_by_api();
        point_services_at(fixture->server.base_url());
        fixture->set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));

        const QLabel* note = panel->holiday_note_label;
        const QLabel* list = panel->daily_schedule_label;
        const QString problem = fits(note, QStringLiteral("2027年调休安排未收录"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(note->isVisibleTo(panel));
        // Where the ink of the list's last line ends and where the note's begins, as the labels lay out
        // their text (centred vertically): the two must not touch.
        const QFontMetrics list_metrics(list->font());
        const QRect list_box = list_metrics.boundingRect(list->contentsRect(), int(list->alignment()), list->text());
        const QString last_line = list->text().section(QLatin1Char('\n'), -1);
        const int last_baseline = list->y() + list_box.bottom() - list_metrics.descent();
        const int list_ink_bottom = last_baseline + list_metrics.tightBoundingRect(last_line).bottom();
        const QFontMetrics note_metrics(note->font());
        const int note_baseline = note->y() + (note->height() - note_metrics.height()) / 2 + note_metrics.ascent();
        const int note_ink_top = note_baseline + note_metrics.tightBoundingRect(note->text()).top();
        QVERIFY2(list_ink_bottom < note_ink_top,
                 qPrintable(QStringLiteral("the list's ink ends at %1, the note's begins at %2")
                                .arg(list_ink_bottom)
                                .arg(note_ink_top)));
        // The first line's ink stays inside the card too, and the note is in it.
        const QRect card = panel->push_button_schedule->geometry();
        const int first_ink_top = list->y() + list_box.top() + list_metrics.ascent() +
                                  list_metrics.tightBoundingRect(list->text().section(QLatin1Char('\n'), 0, 0)).top();
        QVERIFY2(first_ink_top > card.top(),
                 qPrintable(
                     QStringLiteral("the list's ink begins at %1, the card at %2").arg(first_ink_top).arg(card.top())));
        QVERIFY(card.contains(note->geometry()));
    }

    // The weather card names a stored county the same way, through the strip's own refresh.
    void stored_county_is_named_whole()
    {
        set_city_setting(
            {{"province", "13"}, {"city", "1301"}, {"county", "101130108"}, {"countyName", "乌鲁木齐牧试站"}});
        panel->update_weather_info();
        QVERIFY(wait_for_requests());
        const QString problem = fits(panel->weather_position_label, QStringLiteral("◉ 乌鲁木齐牧试站"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A text no room can hold at 8 points is cut with "…" and given whole to the tooltip and to screen
    // readers.
    void too_long_is_elided_at_the_smallest_size()
    {
        const QString text = QStringLiteral("◉ ") + QString(40, QChar(0x6C49));
        panel->weather_position_label->setText(text);
        QVERIFY(panel->weather_position_label->text().endsWith(QChar(0x2026)));
        QCOMPARE(panel->weather_position_label->font().pointSizeF(), text_fit::min_point_size);
        QCOMPARE(panel->weather_position_label->toolTip(), text);
        QCOMPARE(panel->weather_position_label->accessibleName(), text);
        panel->weather_position_label->setText(QStringLiteral("◉ 杭州"));
        QVERIFY(panel->weather_position_label->toolTip().isEmpty());
    }

    // The picker's labels, its placeholders and every county shown in its boxes fit; the picker opens on
    // the stored choice.
    void picker_shows_whole_names_data() { county_rows(); }
    void picker_shows_whole_names()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, county);
        CityWindow picker;
        for (QLabel* label : {picker.label_10, picker.label_11, picker.label_12, picker.label_13}) {
            const QString problem = fits(label, label->text());
            QVERIFY2(problem.isEmpty(), qPrintable(label->objectName() + ": " + problem));
            QVERIFY(label->font().pointSizeF() >= text_fit::min_point_size);
        }
        QVERIFY(picker.label_13->text().contains(QStringLiteral("县/区")));
        for (QComboBox* box : {picker.combo_box_province, picker.combo_box_city, picker.combo_box_county}) {
            const QString problem = fits(box);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QVERIFY(box->geometry().right() < picker.width());
        }
        picker.combo_box_province->setCurrentText(province);
        picker.combo_box_city->setCurrentText(city);
        picker.combo_box_county->setCurrentText(county);
        QCOMPARE(picker.combo_box_county->currentText(), county);
        for (QComboBox* box : {picker.combo_box_province, picker.combo_box_city, picker.combo_box_county}) {
            const QString problem = fits(box);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    // The month view: each day's number beside its badge and its lunar line whole in the cell, every
    // line at the one size; a name too long for a cell (抗战胜利纪念日) shrinks to 8 points and only then
    // is cut with "…", whole in the tooltip and for screen readers. The week numbers and the lines under
    // the grid whole.
    void month_view_shows_whole_texts_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("cut");
        QTest::newRow("2026-12, two terms") << QDate(2026, 12, 22) << false;
        QTest::newRow("2027-02, 除夕 and 春节 by law") << QDate(2027, 2, 6) << false;
        QTest::newRow("2023-03, 闰二月") << QDate(2023, 3, 22) << false;
        QTest::newRow("2015-09, 抗战胜利纪念日") << QDate(2015, 9, 3) << true;
        QTest::newRow("1901-01, the range's start") << QDate(1901, 1, 6) << false;
        QTest::newRow("2100-12, the range's end") << QDate(2100, 12, 31) << false;
    }
    void month_view_shows_whole_texts()
    {
        QFETCH(QDate, day);
        QFETCH(bool, cut);
        DayKinds kinds;
        MonthView view(kinds, [] { return QDate(2026, 12, 15); });
        view.show();
        view.select_day(day);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSet<qreal> sizes;
        bool any_cut = false;
        for (const DayCell* cell : view.cells()) {
            const QString date = cell->day().date.toString(Qt::ISODate);
            const QFontMetrics number(cell->number_font());
            const QString digits = QString::number(cell->day().date.day());
            const int number_right = cell->number_rect().center().x() + number.horizontalAdvance(digits) / 2;
            QVERIFY2(number.height() <= cell->number_rect().height(), qPrintable(date));
            // The badge stands in the top right corner, right of the number.
            if (!cell->day().badge.isEmpty())
                QVERIFY2(number_right < cell->badge_rect().left(), qPrintable(date));
            const DayCell::Line line = cell->lunar_line();
            const QString under = cell->day().under;
            QVERIFY2(!under.isEmpty(), qPrintable(date));
            const QFontMetrics lunar(line.font);
            QVERIFY2(lunar.height() <= line.rect.height(), qPrintable(date));
            QVERIFY2(line.rect.bottom() < cell->height(), qPrintable(date));
            if (line.elided) {
                any_cut = true;
                QCOMPARE(line.font.pointSizeF(), text_fit::min_point_size);
                QVERIFY(line.shown.endsWith(QChar(0x2026)));
                QVERIFY2(cell->toolTip().contains(under), qPrintable(date + ": " + cell->toolTip()));
                QVERIFY2(cell->accessibleName().contains(under), qPrintable(date + ": " + cell->accessibleName()));
                continue;
            }
            QCOMPARE(line.shown, under);
            QVERIFY2(lunar.horizontalAdvance(under) <= line.rect.width(),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                                    .arg(date, under)
                                    .arg(lunar.horizontalAdvance(under))
                                    .arg(line.rect.width())));
            if (under.size() <= 4)
                sizes << line.font.pointSizeF();
        }
        QCOMPARE(any_cut, cut);
        QCOMPARE(sizes.size(), 1);
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&view) || label->text().isEmpty())
                continue;
            const QString problem = fits(label, label->text());
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

QTEST_MAIN(TestTextsOnScreen)
#include "test_texts_on_screen.moc"
