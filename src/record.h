#pragma once
// The drinking record window: a chart of the last 7 or 30 days against the goal, and the stored count of
// every day, oldest first.
#include <QStringList>
#include <nlohmann/json.hpp>

#include "record_form.h"
#include "widgets/frameless_window.h"

class DrinkChart;
class QTableView;

class RecordWindow : public FramelessWindow, public record_form::Ui_Form {
    Q_OBJECT

public:
    // Reads the records once and lists them; the window does not refresh while open.
    explicit RecordWindow(QWidget* parent = nullptr);

    DrinkChart* chart() const { return chart_; }

private:
    DrinkChart* chart_;
};

// Fills a read-only table, one row per record and one column per key of name_list, headed by the
// titles of title_list: texts as stored, numbers in decimal.
void write_table_view(QTableView* table_view, const nlohmann::ordered_json& data_list, const QStringList& title_list,
                      const QStringList& name_list);
