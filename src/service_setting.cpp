#include "service_setting.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <exception>

#include "appearance/look.h"
#include "config/city_setting.h"
#include "module/service_check.h"
#include "service_setting_window.h"
#include "util/browser_util.h"
#include "widgets/message_box.h"

namespace {

using service_settings::Id;
using service_settings::Setting;

constexpr qint64 default_county = 101210101;

// What a row says, in the look's colours: works, fails, a plain note.
QString works_color() { return look::current().works.name(); }
QString fails_color() { return look::current().fails.name(); }
QString note_color() { return look::current().note.name(); }

// docs/services.md as the package installs it, beside the program's other shared files.
QString services_doc()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../share/doc/vantor-desktop-tool/services.md"));
    return QFileInfo::exists(installed) ? QFileInfo(installed).canonicalFilePath() : QString();
}

// The county whose forecast page the weather check asks for: the stored one, else the default.
qint64 stored_county()
{
    try {
        const std::optional<nlohmann::ordered_json> setting = stored_city_setting();
        if (setting && setting->contains("county") && setting->at("county").is_string()) {
            bool ok = false;
            const qint64 code = QString::fromStdString(setting->at("county").get<std::string>()).toLongLong(&ok);
            if (ok && code > 0)
                return code;
        }
    } catch (const std::exception&) {
        // The default county serves a check as well.
    }
    return default_county;
}

}  // namespace

ServiceSettingWindow::ServiceSettingWindow(QWidget* parent) : FramelessWindow(parent)
{
    setupUi(this);
    titleBar->raise();
    titleBar->minBtn->close();
    titleBar->maxBtn->close();
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 服务设置"));
    connect(push_button_ok, &QPushButton::clicked, this, &ServiceSettingWindow::push_button_ok_click);

    const QString doc = services_doc();
    const QString doc_link = doc.isEmpty() ? QStringLiteral("docs/services.md")
                                           : QStringLiteral("<a href=\"%1\">services.md</a>")
                                                 .arg(QUrl::fromLocalFile(doc).toString(QUrl::FullyEncoded));
    label_docs->setText(
        QStringLiteral("各服务的地址 (http:// 或 https:// 开头, 末尾不带 /)。每项会发出哪些请求、读取答复的哪些字段, "
                       "见 %1。保存在 %2。")
            .arg(doc_link, service_settings::file_path().toHtmlEscaped()));
    // As many lines as the desktop's font makes of the text, the rows under them.
    label_docs->resize(label_docs->width(), label_docs->heightForWidth(label_docs->width()));
    widget_rows->move(widget_rows->x(), label_docs->geometry().bottom() + 5);
    label_docs->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label_docs->setOpenExternalLinks(false);
    connect(label_docs, &QLabel::linkActivated, this, [this](const QString& link) {
        // Without a program to open it (no browser, no desktop's opener), the box says where it is.
        if (!browser_util::open_url(link))
            message_box::information(
                this, QStringLiteral("services.md"),
                QStringLiteral("没有找到能打开它的程序。说明文件在:\n%1").arg(QUrl(link).toLocalFile()));
    });

    int line = 0;
    for (const Setting& setting : service_settings::all()) {
        const QString name = QString::fromUtf8(setting.name);
        Row row{&setting, new QLineEdit(widget_rows), nullptr, nullptr, new QLabel(widget_rows)};
        auto* label = new QLabel(QString::fromUtf8(setting.label), widget_rows);
        label->setBuddy(row.field);
        row.field->setObjectName(QStringLiteral("line_edit_") + name);
        row.field->setAccessibleName(QString::fromUtf8(setting.label));
        row.field->setMaxLength(service_settings::max_value_length + 100);
        row.field->setText(service_settings::value(setting));
        row.field->setCursorPosition(0);
        row.status->setObjectName(QStringLiteral("label_status_") + name);
        row.status->setWordWrap(true);
        row.status->setTextFormat(Qt::PlainText);
        grid_rows->addWidget(label, line, 0);
        grid_rows->addWidget(row.field, line, 1);
        if (setting.secret) {
            row.field->setEchoMode(QLineEdit::Password);
            row.show = new QCheckBox(QStringLiteral("显示"), widget_rows);
            row.show->setObjectName(QStringLiteral("check_box_show_") + name);
            row.show->setAccessibleName(QStringLiteral("显示%1").arg(QString::fromUtf8(setting.label)));
            QLineEdit* field = row.field;
            connect(row.show, &QCheckBox::toggled, field,
                    [field](bool shown) { field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
            grid_rows->addWidget(row.show, line, 2);
        } else {
            row.check = new QPushButton(QStringLiteral("检查"), widget_rows);
            row.check->setObjectName(QStringLiteral("push_button_check_") + name);
            row.check->setAccessibleName(QStringLiteral("检查%1").arg(QString::fromUtf8(setting.label)));
            const Id id = static_cast<Id>(rows_.size());
            connect(row.check, &QPushButton::clicked, this, [this, id] { check_click(id); });
            grid_rows->addWidget(row.check, line, 2);
        }
        if (service_settings::set_by_environment(setting)) {
            row.field->setReadOnly(true);
            show_status(row, QStringLiteral("由环境变量 %1 设置, 这里不能修改").arg(QString::fromUtf8(setting.env_var)),
                        note_color());
        } else {
            // No button needs the year files: without them the kept ones and the built-in days serve.
            const QString unset = setting.id == Id::holiday_year
                                      ? QStringLiteral("未设置: 不下载节假日年度文件, 只用已保存的")
                                      : QStringLiteral("未设置: 用到它的按钮会报错");
            if (row.field->text().isEmpty())
                show_status(row, unset, note_color());
            // The hint goes once an address is typed, and comes back when the field is emptied.
            QLabel* status = row.status;
            connect(row.field, &QLineEdit::textChanged, status, [status, unset](const QString& text) {
                if (!text.isEmpty() && status->text() == unset)
                    status->clear();
                else if (text.isEmpty() && status->text().isEmpty()) {
                    status->setStyleSheet(QStringLiteral("color: %1;").arg(note_color()));
                    status->setText(unset);
                }
            });
        }
        grid_rows->addWidget(row.status, line + 1, 1, 1, 2);
        rows_ << row;
        line += 2;
    }
    grid_rows->setColumnStretch(1, 1);
    // The rows in a scroll area of the layout's place for them: a window made shorter than the layout
    // (a small work area, a large scale) scrolls them, 确定 stays in view.
    scroll_rows_ = new QScrollArea(this);
    scroll_rows_->setObjectName(QStringLiteral("scroll_area_rows"));
    scroll_rows_->setGeometry(widget_rows->geometry().adjusted(0, 0, 8, 0));
    scroll_rows_->setFrameShape(QFrame::NoFrame);
    scroll_rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_rows_->setWidgetResizable(true);
    scroll_rows_->viewport()->setAutoFillBackground(false);
    widget_rows->setAutoFillBackground(false);
    scroll_rows_->setWidget(widget_rows);
    push_button_ok->setDefault(true);
    push_button_ok->raise();
    // A field that cannot be changed here looks it.
    widget_rows->setStyleSheet(
        QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); color: %1; }").arg(note_color()));
}

void ServiceSettingWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        push_button_ok_click();
        return;
    }
    FramelessWindow::keyPressEvent(event);
}

void ServiceSettingWindow::resizeEvent(QResizeEvent* event)
{
    FramelessWindow::resizeEvent(event);
    if (!scroll_rows_)
        return;
    // 确定 at the foot, the rows between the text above them and it.
    const int foot = height() - 44;
    push_button_ok->move((width() - push_button_ok->width()) / 2, foot);
    const QRect rows = scroll_rows_->geometry();
    scroll_rows_->setGeometry(rows.x(), rows.y(), qMax(100, width() - rows.x() - 12), qMax(40, foot - 10 - rows.y()));
}

const ServiceSettingWindow::Row& ServiceSettingWindow::row(Id id) const { return rows_.at(static_cast<int>(id)); }

QHash<QString, QString> ServiceSettingWindow::editable_values() const
{
    QHash<QString, QString> values;
    for (const Row& row : rows_)
        if (!row.field->isReadOnly())
            values.insert(QString::fromUtf8(row.setting->name), row.field->text());
    return values;
}

void ServiceSettingWindow::show_status(const Row& row, const QString& text, const QString& color, const QString& tip)
{
    row.status->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    row.status->setText(text);
    row.status->setToolTip(tip);
}

void ServiceSettingWindow::check_click(Id id)
{
    const Row& r = row(id);
    const QString problem = service_settings::problem_with(*r.setting, r.field->text());
    if (!problem.isEmpty()) {
        show_status(r, QStringLiteral("不能检查: %1").arg(problem), fails_color());
        return;
    }
    // What the check sends is what "确定" would store.
    QHash<QString, QString> values;
    const QHash<QString, QString> typed = editable_values();
    for (const Setting& setting : service_settings::all()) {
        const auto it = typed.constFind(QString::fromUtf8(setting.name));
        if (it != typed.constEnd() && service_settings::problem_with(setting, it.value()).isEmpty())
            values.insert(it.key(), service_settings::normalized(setting, it.value()));
    }
    // The button stays as it is (a disabled button would hand the keyboard focus on to the next
    // field); a click while the check runs starts no second one.
    if (r.check->property("checking").toBool())
        return;
    r.check->setProperty("checking", true);
    show_status(r, QStringLiteral("检查中…"), note_color());
    service_check::check(this, id, values, stored_county(), [this, id](const service_check::Result& result) {
        const Row& done = row(id);
        done.check->setProperty("checking", false);
        show_status(done, result.text, result.works ? works_color() : fails_color(), result.detail);
    });
}

void ServiceSettingWindow::push_button_ok_click()
{
    QStringList problems;
    for (const Row& r : rows_) {
        if (r.field->isReadOnly())
            continue;
        const QString problem = service_settings::problem_with(*r.setting, r.field->text());
        if (!problem.isEmpty()) {
            show_status(r, problem, fails_color());
            problems << QStringLiteral("%1: %2").arg(QString::fromUtf8(r.setting->label), problem);
        }
    }
    if (!problems.isEmpty()) {
        message_box::error(this, QStringLiteral("失败"),
                           QStringLiteral("服务设置没有保存:\n%1").arg(problems.join(QLatin1Char('\n'))));
        return;
    }
    try {
        service_settings::store(editable_values());
    } catch (const std::exception& e) {
        message_box::error(this, QStringLiteral("失败"),
                           QStringLiteral("服务设置保存失败: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    for (const Row& r : rows_) {
        if (!r.field->isReadOnly())
            r.field->setText(service_settings::normalized(*r.setting, r.field->text()));
    }
    emit service_signal(QStringLiteral("success"));
    message_box::information(
        this, QStringLiteral("成功"),
        QStringLiteral("服务设置已保存: 天气、节假日和节假日年度文件随即按新设置获取, 其余在下次获取时生效"));
}

void ServiceSettingWindowDeleter::operator()(ServiceSettingWindow* window) const { delete window; }

ServiceSettingWindowPtr open_service_setting_window(std::function<void()> saved)
{
    ServiceSettingWindowPtr window(new ServiceSettingWindow());
    QObject::connect(window.get(), &ServiceSettingWindow::service_signal, window.get(),
                     [saved = std::move(saved)] { saved(); });
    window->show();
    return window;
}

QWidget* widget_of(ServiceSettingWindow* window) { return window; }
