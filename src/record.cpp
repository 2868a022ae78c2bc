#include "record.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <exception>

#include "config/drinking_config.h"
#include "config/drinking_setting.h"
#include "config/json_file.h"
#include "drink_chart/drink_chart.h"
#include "platform/clock.h"
#include "platform/json_value.h"
#include "widgets/message_box.h"

namespace {

QString cell_text(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return json_value::text_of(value);
    if (value.is_null())
        return QString();
    return QString::fromStdString(json_file::serialize(value));
}

}  // namespace

RecordWindow::RecordWindow(QWidget* parent) : FramelessWindow(parent)
{
    setupUi(this);
    titleBar->raise();
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 喝水记录"));

    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    try {
        records = get_drinking_config();
    } catch (const std::exception& e) {
        json_file::log_error(QStringLiteral("读取喝水记录失败,错误信息:%1").arg(QString::fromUtf8(e.what())));
        message_box::error(this, QStringLiteral("错误信息"), QStringLiteral("读取喝水记录失败,请稍后重试"));
    }
    int goal = 8;
    try {
        if (const auto stored = drinking_count_value(get_drinking_setting().at("drinking_count")))
            goal = *stored;
    } catch (const std::exception& e) {
        json_file::log_error(QString::fromUtf8(e.what()));
    }
    // The chart above the list, both as the files are now.
    chart_ = new DrinkChart(records, goal, clock_source::now().date(), this);
    chart_->setGeometry(10, 34, width() - 20, drink_table_view->y() - 44);
    // The list in date order, as the file holds it unless the clock jumped back and on again (a day is
    // then appended after later ones); the file itself is left as it is.
    nlohmann::ordered_json listed = records.is_array() ? records : nlohmann::ordered_json::array();
    const auto date_of = [](const nlohmann::ordered_json& record) {
        return record.is_object() && record.contains("date") && record.at("date").is_string()
                   ? record.at("date").get<std::string>()
                   : std::string();
    };
    std::stable_sort(listed.begin(), listed.end(),
                     [&date_of](const auto& a, const auto& b) { return date_of(a) < date_of(b); });
    write_table_view(drink_table_view, listed, {QStringLiteral("日期"), QStringLiteral("杯数")},
                     {QStringLiteral("date"), QStringLiteral("count")});
    drink_table_view->setColumnWidth(0, 130);
    drink_table_view->setColumnWidth(1, 80);
}

void write_table_view(QTableView* table_view, const nlohmann::ordered_json& data_list, const QStringList& title_list,
                      const QStringList& name_list)
{
    const int rows = data_list.is_array() ? static_cast<int>(data_list.size()) : 0;
    auto* model = new QStandardItemModel(rows, name_list.size(), table_view);
    model->setHorizontalHeaderLabels(title_list);
    for (int row = 0; row < rows; ++row) {
        const nlohmann::ordered_json& record = data_list[static_cast<size_t>(row)];
        for (int column = 0; column < name_list.size(); ++column) {
            const std::string key = name_list[column].toStdString();
            const bool present = record.is_object() && record.contains(key);
            model->setItem(row, column, new QStandardItem(present ? cell_text(record[key]) : QString()));
        }
    }

    QAbstractItemModel* previous = table_view->model();
    table_view->setModel(model);
    if (previous && previous->parent() == table_view)
        previous->deleteLater();

    table_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_view->horizontalHeader()->setSectionsClickable(false);
    table_view->verticalHeader()->setSectionsClickable(false);
    table_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_view->setSelectionMode(QAbstractItemView::SingleSelection);
    table_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_view->verticalHeader()->setDefaultSectionSize(15);
}
