#pragma once
// The service settings window: one field per outside service address and per hot-search visitor token,
// each with what it is and where it is set, "检查" beside each address, and "确定" to store them.
#include <QHash>
#include <QString>

#include "config/service_settings.h"
#include "service_setting_form.h"
#include "widgets/frameless_window.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

class ServiceSettingWindow : public FramelessWindow, public service_setting_form::Ui_Form {
    Q_OBJECT

public:
    explicit ServiceSettingWindow(QWidget* parent = nullptr);

    // One row of the window: the field of a setting, its "检查" button (addresses) or "显示" box
    // (tokens), and the line below it that says what the check found or what is wrong.
    struct Row {
        const service_settings::Setting* setting;
        QLineEdit* field;
        QPushButton* check;  // null for a token
        QCheckBox* show;     // null for an address
        QLabel* status;
    };
    const Row& row(service_settings::Id id) const;

    // The values a person may change, as typed (key -> value); those set by the environment are not
    // among them.
    QHash<QString, QString> editable_values() const;

signals:
    // "success" after each save.
    void service_signal(const QString& message);

public slots:
    // Checks the typed address of a setting with the panel's own request, alongside the event loop; the row
    // tells the result when it comes.
    void check_click(service_settings::Id id);
    // Validates every field and stores them, or says what is wrong and stores nothing.
    void push_button_ok_click();

protected:
    // Enter stores the settings wherever it is typed, as a dialog's default button would.
    void keyPressEvent(QKeyEvent* event) override;
    // The rows scroll in what the window's height leaves them; 确定 stays at the foot.
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_status(const Row& row, const QString& text, const QString& color, const QString& tip = QString());
    QList<Row> rows_;
    QScrollArea* scroll_rows_ = nullptr;
};
