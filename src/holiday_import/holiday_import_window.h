#pragma once
// 导入放假通知 (in 月历): the text of the State Council's notice pasted in, read whole (holiday_notice),
// its days shown in a month view of their own to confirm, and kept as holidays/<year>.json on 写入. A
// window of its own with a narrow interface: it says which year's file it wrote.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "calendar/holiday_notice.h"

class DayKinds;
class MonthView;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class HolidayImportWindow : public QWidget {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;
    explicit HolidayImportWindow(Today today, QWidget* parent = nullptr);
    ~HolidayImportWindow() override;

    QPlainTextEdit* text_box() const { return text_; }
    // The month view of the notice's days, while it is shown.
    MonthView* preview() const { return preview_.get(); }

signals:
    // The year's file was written: the panel uses it at once.
    void written(const year_file::YearFile& file);

private:
    void read_text();
    void show_preview();
    void write();

    Today today_;
    QPlainTextEdit* text_ = nullptr;
    QLabel* result_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QPushButton* write_ = nullptr;
    std::optional<holiday_notice::Notice> notice_;
    std::unique_ptr<DayKinds> preview_kinds_;
    std::unique_ptr<MonthView> preview_;
};
