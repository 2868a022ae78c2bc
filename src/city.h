#pragma once
// The city picker: province, city and county in three cascading boxes, stored as the city setting
// that the weather strip reads at its next refresh.
#include <QString>
#include <nlohmann/json.hpp>

#include "city_form.h"
#include "widgets/frameless_window.h"

class CityWindow : public FramelessWindow, public city_form::Ui_Form {
    Q_OBJECT

public:
    // Opens on the stored province, city and county (a county stored without them found by its code),
    // on the weather strip's default county (杭州) when none is stored, and at the placeholders when the
    // stored one is not in the table.
    explicit CityWindow(QWidget* parent = nullptr);

    // The built-in region table {"CityCode": [province...]}, read once from the program's resources
    // and shared by every picker.
    static const nlohmann::ordered_json& city_message();

    // Codes of the last province and city chosen; null until the first choice.
    QString current_province_code;
    QString current_city_code;
    // The chosen province's cityList.
    nlohmann::ordered_json current_city_data = nlohmann::ordered_json::array();

signals:
    // "success" after each saved choice.
    void city_signal(const QString& message);

private:
    // Makes the labels and the boxes wide enough for their longest texts (the longest names of the
    // region table), and the window for them.
    void fit_to_names();
    // Selects the stored choice in the three boxes; false when it is not in the table.
    bool show_stored_choice();

public slots:
    void slot_province_click();
    void slot_city_click();
    void push_button_ok_click();
};
