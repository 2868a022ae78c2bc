#pragma once
// 纪念日 (tray menu, or 添加纪念日 in a day's menu of the month view): the list of the user's own dates, and
// a form to add one, change the selected one or remove it. A window of its own with a narrow interface:
// it is given the dates and today, and says what the list has become; the panel stores it.
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

#include "calendar/personal_dates.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class PersonalDatesWindow : public QWidget {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;

    PersonalDatesWindow(const QList<personal_dates::PersonalDate>& dates, Today today, QWidget* parent = nullptr);

    const QList<personal_dates::PersonalDate>& dates() const { return dates_; }
    // The date the form describes now.
    personal_dates::PersonalDate form_date() const;

public slots:
    // An empty form for a new date on the day (its 公历 month and day; 农历 turns it into its lunar date).
    void start_new_on(const QDate& day);
    // The list as stored after a change (the panel could not store it: the window shows it and goes on).
    void show_problem(const QString& problem);

signals:
    // The list after 添加, 保存修改 or 删除.
    void dates_changed(const QList<personal_dates::PersonalDate>& dates);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void fill_list();
    void fill_form(const personal_dates::PersonalDate& date);
    void fill_month_and_day_boxes();
    void calendar_switched();
    void selection_changed();
    void add();
    void save_selected();
    void remove_selected();
    bool form_usable();

    QList<personal_dates::PersonalDate> dates_;
    Today today_;
    QDate new_on_;  // the day a new date was started on, for 公历 and 农历 alike

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    QComboBox* calendar_ = nullptr;
    QComboBox* month_ = nullptr;
    QCheckBox* leap_ = nullptr;
    QComboBox* day_ = nullptr;
    QCheckBox* has_year_ = nullptr;
    QSpinBox* year_ = nullptr;
    QCheckBox* once_ = nullptr;
    QCheckBox* on_day_ = nullptr;
    QList<QCheckBox*> before_;  // 1, 3, 7 days before
    QTimeEdit* at_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* remove_ = nullptr;
};
