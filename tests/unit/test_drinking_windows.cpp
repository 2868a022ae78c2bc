// The drinking settings window (reads and stores the target and text mode) and the record window
// (lists the stored days).
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "config/json_file.h"
#include "platform/clock.h"
#include "record.h"
#include "setting.h"
#include "widgets/message_box.h"
#include "workdir.h"

namespace {
struct Box {
    message_box::Kind kind;
    QString title;
    QString text;
};
}  // namespace

class TestDrinkingWindows : public QObject {
    Q_OBJECT

    QList<Box> boxes;
    QStringList errors;
    QStringList events;  // signals and boxes, in the order they happened

private slots:
    void init()
    {
        boxes.clear();
        errors.clear();
        events.clear();
        message_box::set_recorder([this](message_box::Kind kind, const QString& title, const QString& text) {
            boxes.append({kind, title, text});
            events.append(QStringLiteral("box ") + title);
        });
        json_file::set_error_log([this](const QString& line) { errors.append(line); });
        clock_source::set_for_tests([] { return QDateTime(QDate(2023, 2, 5), QTime(9, 30, 0)); });
    }
    void cleanup()
    {
        message_box::set_recorder({});
        json_file::set_error_log({});
        clock_source::set_for_tests({});
    }

    void windows_are_titled_tool_windows()
    {
        TempWorkdir dir;
        SettingWindow setting;
        RecordWindow record;
        QCOMPARE(setting.windowTitle(), QStringLiteral("Vantor的桌面工具 - 喝水设置"));
        QCOMPARE(record.windowTitle(), QStringLiteral("Vantor的桌面工具 - 喝水记录"));
        for (QWidget* w : {static_cast<QWidget*>(&setting), static_cast<QWidget*>(&record)}) {
            QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
            QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        }
        // Their title bars name them, as the city picker's does.
        QCOMPARE(setting.label_title->text(), QStringLiteral("喝水设置"));
        QCOMPARE(record.label_title->text(), QStringLiteral("喝水记录"));
        QVERIFY(setting.label_title->geometry().bottom() < setting.titleBar->height());
        // The custom title bar stays above the layout, with its three buttons.
        setting.show();
        QVERIFY(setting.titleBar->isVisible());
        QCOMPARE(setting.childAt(setting.width() - 10, 28)->parentWidget(), setting.titleBar);
    }

    void settings_window_shows_the_stored_setting_data()
    {
        QTest::addColumn<QByteArray>("file");  // empty: zero length
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("mode");
        QTest::newRow("zero-length file: the defaults") << QByteArray() << 8 << "正着计数";
        QTest::newRow("counting down") << QByteArray(R"({"drinking_count": 12, "view_message": "negative"})") << 12
                                       << "倒着计数";
        QTest::newRow("target as digits")
            << QByteArray(R"({"drinking_count": "20", "view_message": "positive"})") << 20 << "正着计数";
        QTest::newRow("0 is raised to 1")
            << QByteArray(R"({"drinking_count": 0, "view_message": "positive"})") << 1 << "正着计数";
        QTest::newRow("150 is lowered to 100")
            << QByteArray(R"({"drinking_count": 150, "view_message": "x"})") << 100 << "倒着计数";
    }
    void settings_window_shows_the_stored_setting()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(QString, mode);
        TempWorkdir dir;
        dir.write("config/drinking_setting.json", file);
        SettingWindow window;
        QCOMPARE(window.spin_box_drinking_count->value(), count);
        QCOMPARE(window.combo_box_view_message->currentText(), mode);
        if (file.isEmpty())
            QCOMPARE(dir.read("config/drinking_setting.json"),
                     QByteArray(R"({"drinking_count": 8, "view_message": "positive"})"));
        else
            QCOMPARE(dir.read("config/drinking_setting.json"), file);  // opening the window does not rewrite it
    }

    void confirm_stores_then_signals_then_confirms()
    {
        TempWorkdir dir;
        SettingWindow window;
        connect(&window, &SettingWindow::setting_signal, this, [this, &dir](const QString& info) {
            // The panel re-reads the file when told: it must already hold the new setting.
            events.append(QStringLiteral("signal ") + info + QStringLiteral(" ") +
                          QString::fromUtf8(dir.read("config/drinking_setting.json")));
        });
        window.spin_box_drinking_count->setValue(12);
        window.combo_box_view_message->setCurrentIndex(1);
        QTest::mouseClick(window.push_button_ok, Qt::LeftButton);

        const QByteArray stored = R"({"drinking_count": 12, "view_message": "negative"})";
        QCOMPARE(dir.read("config/drinking_setting.json"), stored);
        QCOMPARE(events, (QStringList{QStringLiteral("signal success ") + stored, QStringLiteral("box 成功")}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::information);
        QCOMPARE(boxes[0].text, QStringLiteral("喝水设置成功"));

        // Confirming again stores again.
        window.combo_box_view_message->setCurrentIndex(0);
        window.push_button_ok_click();
        QCOMPARE(dir.read("config/drinking_setting.json"),
                 QByteArray(R"({"drinking_count": 12, "view_message": "positive"})"));
        QCOMPARE(boxes.size(), 2);
    }

    void typed_target_stays_within_1_to_100_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("100") << "100" << 100;
        QTest::newRow("101: the last digit is refused") << "101" << 10;
        QTest::newRow("0 is refused") << "0" << 8;
    }
    void typed_target_stays_within_1_to_100()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        TempWorkdir dir;
        SettingWindow window;
        window.spin_box_drinking_count->selectAll();
        QTest::keyClicks(window.spin_box_drinking_count, typed);
        window.push_button_ok_click();
        const QByteArray file = dir.read("config/drinking_setting.json");
        QCOMPARE(QString::fromUtf8(file),
                 QStringLiteral(R"({"drinking_count": %1, "view_message": "positive"})").arg(stored));
    }

    void failed_store_shows_an_error_and_no_success()
    {
        TempWorkdir dir;
        dir.write("config", "a file where the folder should be");
        SettingWindow window;  // opens with the defaults; the failed default write is logged
        QCOMPARE(window.spin_box_drinking_count->value(), 8);
        QSignalSpy spy(&window, &SettingWindow::setting_signal);
        window.push_button_ok_click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, message_box::Kind::error);
        QCOMPARE(boxes[0].title, QStringLiteral("错误信息"));
        // The two failed default writes when the window opened (the drinking and the reminder setting),
        // then the failed store.
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[1].contains(QStringLiteral("drink_reminder.json")));
        QVERIFY(errors[2].contains(QStringLiteral("drinking_setting.json")));
    }

    void record_window_lists_the_days_data()
    {
        QTest::addColumn<QByteArray>("file");    // empty: no file
        QTest::addColumn<QStringList>("cells");  // row by row
        QTest::newRow("no records file") << QByteArray() << QStringList();
        QTest::newRow("two days, oldest first")
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-02-05", "count": 0}])")
            << QStringList{"2023-02-04", "3", "2023-02-05", "0"};
        // A clock set back and forward again appends a day after later ones: the table is in date order.
        QTest::newRow("records appended after a clock jump")
            << QByteArray(R"([{"date": "2023-02-04", "count": 3}, {"date": "2023-03-10", "count": 5}, )"
                          R"({"date": "2023-02-05", "count": 1}, {"date": "2023-03-11", "count": 2}])")
            << QStringList{"2023-02-04", "3", "2023-02-05", "1", "2023-03-10", "5", "2023-03-11", "2"};
    }
    void record_window_lists_the_days()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, cells);
        TempWorkdir dir;
        if (!file.isEmpty())
            dir.write("config/drinking_config.json", file);
        RecordWindow window;
        QAbstractItemModel* model = window.drink_table_view->model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("杯数"));
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < 2; ++column)
                shown.append(model->index(row, column).data().toString());
        QCOMPARE(shown, cells);
        QCOMPARE(window.drink_table_view->columnWidth(0), 130);
        QCOMPARE(window.drink_table_view->columnWidth(1), 80);
        QVERIFY(!QFileInfo::exists("config/drinking_config.json") || !file.isEmpty());  // reading creates nothing
        QVERIFY(boxes.isEmpty());
    }

    void table_cells_follow_the_key_list()
    {
        QTableView view;
        const auto data =
            nlohmann::ordered_json::parse(R"([{"count": 2, "date": "2023-02-04"}, {"date": "2023-02-05"}])");
        write_table_view(&view, data, {"日期", "杯数"}, {"date", "count"});
        QAbstractItemModel* model = view.model();
        QCOMPARE(model->rowCount(), 2);
        // Columns follow the key list, not the order of the members; a missing member is an empty cell.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("2023-02-04"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("2"));
        QCOMPARE(model->index(1, 1).data().toString(), QString());

        // Filling the view again replaces the table and frees the model it had.
        QPointer<QAbstractItemModel> first = model;
        write_table_view(&view, nlohmann::ordered_json::array(), {"日期", "杯数"}, {"date", "count"});
        QCOMPARE(view.model()->rowCount(), 0);
        QTRY_VERIFY(first.isNull());
    }
};

QTEST_MAIN(TestDrinkingWindows)
#include "test_drinking_windows.moc"
