// Texts as a person reads them: Qt's own words in Chinese, and county names shown whole in the weather
// card and in the city picker, measured with the font metrics of the widgets that show them. ctest runs
// this program at the scales 1, 1.5 and 2 (QT_SCALE_FACTOR).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "calendar/day_kinds.h"
#include "city.h"
#include "config/city_setting.h"
#include "config/drinking_config.h"
#include "display_settings/display_settings_window.h"
#include "drink_chart/drink_chart.h"
#include "month_view/day_cell.h"
#include "month_view/month_view.h"
#include "my_pyqt/fitting_label.h"
#include "my_pyqt_form.h"
#include "panel_fixture.h"
#include "platform/fonts.h"
#include "platform/qt_translations.h"
#include "record.h"
#include "service_setting_window.h"
#include "setting.h"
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

// A text a widget shows: the widget, where its text is drawn (in the window's coordinates, clipped to
// what the widget shows of itself) and what is wrong with its room, if anything.
struct ShownText {
    const QWidget* widget;
    QString text;
    QRect drawn;
    QString problem;
};

QString size_problem(const QWidget* widget, const QString& text, const QSize& needed, const QSize& has)
{
    if (needed.width() <= has.width() && needed.height() <= has.height())
        return QString();
    return QStringLiteral("%1 \"%2\" needs %3×%4, has %5×%6")
        .arg(widget->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(has.width())
        .arg(has.height());
}

// Where the ink of a text falls when it is drawn with `flags` in `area`, as QPainter lays out its lines
// (a font's line box is taller than its glyphs: a label may be shorter than its size hint and still
// show every glyph whole).
QRect ink_of(const QFont& font, const QString& text, const QRect& area, int flags)
{
    const QFontMetrics metrics(font);
    const QRect block = metrics.boundingRect(area, flags, text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int first_top = block.top() + metrics.ascent() + metrics.tightBoundingRect(lines.first()).top();
    const int last_bottom = block.top() + (lines.size() - 1) * metrics.lineSpacing() + metrics.ascent() +
                            metrics.tightBoundingRect(lines.last()).bottom();
    return QRect(QPoint(block.left(), first_top), QPoint(block.right(), last_bottom));
}

// Every label, button, check box, combo and spin box the window shows, with the room its text needs
// against the room it has. A label cut with "…" on purpose (its whole text in the tooltip) passes.
QList<ShownText> shown_texts(const QWidget* window)
{
    QList<ShownText> texts;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        // What of the widget its parents let show (a scroll area's rows, a card's corner).
        QRect clip = QRect(w->mapTo(window, QPoint(0, 0)), w->size());
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            clip &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (clip.isEmpty())
            continue;
        const QPoint origin = w->mapTo(window, QPoint(0, 0));
        ShownText shown{w, QString(), QRect(), QString()};
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            shown.text = label->text();
            const QRect area = label->contentsRect();
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown.text));
            if (label->wordWrap()) {
                const int height = label->heightForWidth(label->width());
                shown.problem = size_problem(w, shown.text, QSize(label->width(), height), label->size());
                shown.drawn = area;
            } else if (rich) {
                shown.problem = size_problem(w, shown.text, label->sizeHint(), label->size());
                shown.drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                  label->sizeHint().boundedTo(area.size()), area);
            } else {
                const bool cut_on_purpose = shown.text.endsWith(QChar(0x2026)) && !label->toolTip().isEmpty();
                // As wide as its size hint; its glyphs whole in its height.
                const QRect text_area =
                    area.adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
                const QRect ink = ink_of(label->font(), shown.text, text_area, int(label->alignment()));
                if (!cut_on_purpose && label->sizeHint().width() > label->width())
                    shown.problem = size_problem(w, shown.text, label->sizeHint(), label->size());
                else if (ink.top() < text_area.top() || ink.bottom() > text_area.bottom())
                    shown.problem = QStringLiteral("%1 \"%2\": its glyphs reach from %3 to %4, it shows %5 to %6")
                                        .arg(w->objectName(), shown.text)
                                        .arg(ink.top())
                                        .arg(ink.bottom())
                                        .arg(text_area.top())
                                        .arg(text_area.bottom());
                shown.drawn = ink & text_area;
            }
        } else if (const auto* box = qobject_cast<const QComboBox*>(w)) {
            shown.text = box->currentText();
            shown.problem = fits(box);
            QStyleOptionComboBox option;
            option.initFrom(box);
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const QRect ink = ink_of(box->font(), shown.text, field, Qt::AlignLeft | Qt::AlignVCenter);
            if (shown.problem.isEmpty() && (ink.top() < 0 || ink.bottom() >= box->height()))
                shown.problem = QStringLiteral("%1 \"%2\": its glyphs reach from %3 to %4 in a box %5 high")
                                    .arg(w->objectName(), shown.text)
                                    .arg(ink.top())
                                    .arg(ink.bottom())
                                    .arg(box->height());
            shown.drawn = box->rect();
        } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
            shown.text = spin->text();
            shown.problem = size_problem(w, shown.text, spin->sizeHint(), spin->size());
            shown.drawn = spin->rect();
        } else if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
            shown.text = check->text();
            shown.problem = size_problem(w, shown.text, check->sizeHint(), check->size());
            shown.drawn = QStyle::alignedRect(check->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                              check->sizeHint().boundedTo(check->size()), check->rect());
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            shown.text = button->text();
            const QFontMetrics metrics(button->font());
            QStyleOptionButton option;
            option.initFrom(button);
            // The text and its icon, with the button's frame and a little air on both sides: a text edge to
            // edge in its button does not fit; its glyphs whole in the button's height.
            const int margin = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button) + 2;
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const QString text = QString(shown.text).remove(QLatin1Char('&'));
            int widest = 0;  // a text of several lines: its widest
            for (const QString& line : text.split(QLatin1Char('\n')))
                widest = qMax(widest, metrics.horizontalAdvance(line));
            const int needed = widest + icon + 2 * margin;
            const QRect ink = ink_of(button->font(), text, button->rect(), Qt::AlignCenter);
            if (needed > button->width())
                shown.problem = size_problem(w, shown.text, QSize(needed, 0), button->size());
            else if (ink.top() < 1 || ink.bottom() > button->height() - 2)
                shown.problem = QStringLiteral("%1 \"%2\": its glyphs reach from %3 to %4 in a button %5 high")
                                    .arg(w->objectName(), shown.text)
                                    .arg(ink.top())
                                    .arg(ink.bottom())
                                    .arg(button->height());
            shown.drawn = ink & button->rect();
        } else {
            continue;
        }
        shown.drawn = shown.drawn.translated(origin) & clip;
        texts << shown;
    }
    return texts;
}

// What is wrong with the window's texts: each that does not fit, each two that are drawn over each
// other.
QStringList text_problems(const QWidget* window)
{
    const QList<ShownText> texts = shown_texts(window);
    QStringList problems;
    for (const ShownText& t : texts)
        if (!t.problem.isEmpty())
            problems << t.problem;
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            const ShownText& a = texts[i];
            const ShownText& b = texts[j];
            if (a.drawn.isEmpty() || b.drawn.isEmpty() || a.widget->isAncestorOf(b.widget) ||
                b.widget->isAncestorOf(a.widget) || !a.drawn.intersects(b.drawn))
                continue;
            problems << QStringLiteral("\"%1\" (%2) and \"%3\" (%4) overlap")
                            .arg(a.text, a.widget->objectName(), b.text, b.widget->objectName());
        }
    return problems;
}

// The month view's painted days: each day's number clear of its badge by a gap one can see, and the
// badge's character inside its square.
QStringList day_cell_problems(const MonthView& view)
{
    QStringList problems;
    for (const DayCell* cell : view.cells()) {
        if (cell->day().badge.isEmpty())
            continue;
        const QFontMetrics number(cell->number_font());
        const QString digits = QString::number(cell->day().date.day());
        const QRect ink = number.tightBoundingRect(digits);
        const int number_right = cell->number_rect().center().x() - number.horizontalAdvance(digits) / 2 + ink.right();
        const QRect badge = cell->badge_rect();
        if (badge.left() - number_right < 2)
            problems << QStringLiteral("%1: the number ends at %2, its badge begins at %3")
                            .arg(cell->day().date.toString(Qt::ISODate))
                            .arg(number_right)
                            .arg(badge.left());
        const QRect badge_ink = QFontMetrics(cell->badge_font()).tightBoundingRect(cell->day().badge);
        if (badge_ink.width() > badge.width() || badge_ink.height() > badge.height())
            problems << QStringLiteral("%1: the badge %2 is larger than its square")
                            .arg(cell->day().date.toString(Qt::ISODate), cell->day().badge);
    }
    return problems;
}

// The chart's dates under the bars: none over another, none past the chart's edges.
QStringList chart_problems(const DrinkChart& chart)
{
    QStringList problems;
    const DrinkChartBars* bars = chart.findChild<DrinkChartBars*>();
    const QList<DrinkChartBars::DateLabel> dates = bars->date_labels();
    const QFontMetrics metrics(bars->font());
    for (int i = 0; i < dates.size(); ++i) {
        const QRect r = dates[i].rect;
        if (metrics.horizontalAdvance(dates[i].text) > r.width() || !bars->rect().contains(r))
            problems << QStringLiteral("the date %1 does not fit at %2,%3 %4×%5")
                            .arg(dates[i].text)
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
        if (i > 0 && dates[i - 1].rect.right() >= r.left())
            problems << QStringLiteral("the dates %1 and %2 run together").arg(dates[i - 1].text, dates[i].text);
    }
    if (dates.size() < 2)
        problems << QStringLiteral("%1 dates under %2 days").arg(dates.size()).arg(bars->days().size());
    return problems;
}

}  // namespace

class TestTextsOnScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    MyPyQtForm* panel = nullptr;
    QFont default_font;

private slots:
    void initTestCase()
    {
        fonts::map_missing_families();
        fonts::use_panel_face_by_default();
        default_font = QApplication::font();
        QVERIFY2(qt_translations::install(qApp), "qtbase_zh_CN.qm not found (package qttranslations5-l10n)");
        fixture = std::make_unique<PanelFixture>(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));
        // The boxes come up, to be read as they show.
        fixture->show_boxes();
        panel = &fixture->start_panel(PanelFixture::shown);
    }
    void cleanupTestCase() { fixture.reset(); }

    // The fonts our users' desktops set, at the scale ctest runs this program with, for the panel and
    // each window: every text whole in its widget, none over another. The program writes its Chinese
    // in the panel's face at the desktop's size (GNOME's text scaling enlarges the size the same way).
    void windows_fit_their_texts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QString>("window");
        const struct {
            const char* name;
            const char* family;
            qreal points;
        } desktop_fonts[] = {
            {"the default", "", 0},
            {"Noto Sans CJK 10 (KDE)", "Noto Sans CJK SC", 10},
            {"Noto Sans CJK 11", "Noto Sans CJK SC", 11},
            {"Noto Sans CJK 13", "Noto Sans CJK SC", 13},
            {"Cantarell 11, text scaling 1.25 (GNOME)", "Cantarell", 11 * 1.25},
            {"qt5ct's default (Sans Serif 9)", "Sans Serif", 9},
        };
        for (const auto& font : desktop_fonts)
            for (const char* window : {"面板", "喝水设置", "喝水记录", "服务设置", "显示设置", "城市选择", "月历"})
                QTest::addRow("%s, %s", font.name, window) << font.family << font.points << QString::fromUtf8(window);
    }
    void windows_fit_their_texts()
    {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        QFETCH(QString, window);
        QFont desktop = default_font;
        if (!family.isEmpty()) {
            desktop = QFont(family);
            desktop.setPointSizeF(points);
        }
        QApplication::setFont(desktop);
        fonts::use_panel_face_by_default();

        std::unique_ptr<QWidget> made;
        std::unique_ptr<DayKinds> kinds;
        QStringList problems;
        QWidget* shown = nullptr;
        if (window == QStringLiteral("面板")) {
            shown = panel;
        } else if (window == QStringLiteral("喝水设置")) {
            made = std::make_unique<SettingWindow>();
        } else if (window == QStringLiteral("喝水记录")) {
            // A month of records, across a year's end: the dates under the bars are at their widest.
            fixture->set_clock(QDateTime(QDate(2027, 1, 2), QTime(9, 30)));
            for (QDate day(2026, 12, 1); day <= QDate(2027, 1, 2); day = day.addDays(1))
                set_drinking_config({{"date", day.toString(Qt::ISODate).toStdString()}, {"count", day.day() % 9}});
            auto record = std::make_unique<RecordWindow>();
            made = std::move(record);
        } else if (window == QStringLiteral("服务设置")) {
            made = std::make_unique<ServiceSettingWindow>();
        } else if (window == QStringLiteral("显示设置")) {
            made = std::make_unique<DisplaySettingsWindow>(
                DisplaySetting{},
                std::vector<window_system::Monitor>{{QStringLiteral("HDMI-1"), QRect(0, 0, 1920, 1080), true}},
                QStringLiteral("浅色"));
        } else if (window == QStringLiteral("城市选择")) {
            made = std::make_unique<CityWindow>();
        } else {
            kinds = std::make_unique<DayKinds>();
            // December 2026: 休 and 班 beside two-digit days.
            auto view = std::make_unique<MonthView>(*kinds, [] { return QDate(2026, 12, 15); });
            view->select_day(QDate(2026, 12, 31));
            made = std::move(view);
        }
        if (made) {
            made->show();
            shown = made.get();
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCoreApplication::processEvents();
        problems << text_problems(shown);
        if (auto* view = qobject_cast<MonthView*>(shown))
            problems << day_cell_problems(*view);
        if (auto* chart = shown->findChild<DrinkChart*>()) {
            problems << chart_problems(*chart);
            chart->show_days(7);
            problems << chart_problems(*chart);
        }
        fixture->set_clock(QDateTime(QDate(2023, 2, 4), QTime(9, 30, 0)));
        QApplication::setFont(default_font);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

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
