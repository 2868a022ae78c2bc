/*
 * Takes a pasted holiday notice through reading, previewing and writing. The last notice read
 * successfully is held in notice_, which the later steps depend on: an edit of the text or a new
 * read clears it, and a failed read leaves it empty. The preview is built from that notice alone,
 * and writing stores its bytes, then emits written with the year file that the store returned.
 */
#include "holiday_import/holiday_import_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calendar/day_kinds.h"
#include "config/holiday_year_files.h"
#include "month_view/month_view.h"
#include "platform/failure.h"

HolidayImportWindow::HolidayImportWindow(Today today, QWidget* parent)
    : QWidget(parent, Qt::Window), today_(std::move(today))
{
    setWindowTitle(QStringLiteral("Vantor的桌面工具 - 导入放假通知"));
    auto* root = new QVBoxLayout(this);
    auto* hint =
        new QLabel(QStringLiteral("把国务院办公厅放假通知的全文 (从网页复制) 粘贴在下面, 然后点 \"读取\"。"), this);
    hint->setWordWrap(true);
    root->addWidget(hint);
    text_ = new QPlainTextEdit(this);
    text_->setAccessibleName(QStringLiteral("通知全文"));
    text_->setMinimumSize(420, 200);
    root->addWidget(text_, 1);
    result_ = new QLabel(this);
    // Plain text keeps messages and paths from being interpreted as rich text when they contain
    // markup characters.
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(result_);
    auto* buttons = new QHBoxLayout;
    read_ = new QPushButton(QStringLiteral("读取"), this);
    preview_button_ = new QPushButton(QStringLiteral("在月历中预览"), this);
    write_ = new QPushButton(QStringLiteral("写入"), this);
    preview_button_->setEnabled(false);
    write_->setEnabled(false);
    buttons->addWidget(read_);
    buttons->addWidget(preview_button_);
    buttons->addWidget(write_);
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(read_, &QPushButton::clicked, this, &HolidayImportWindow::read_text);
    connect(preview_button_, &QPushButton::clicked, this, &HolidayImportWindow::show_preview);
    connect(write_, &QPushButton::clicked, this, &HolidayImportWindow::write);
    // A changed text is read again before it can be written.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        notice_.reset();
        preview_button_->setEnabled(false);
        write_->setEnabled(false);
    });
}

// Defined here because the header only declares DayKinds and MonthView, and unique_ptr needs the
// complete types to delete them.
HolidayImportWindow::~HolidayImportWindow() = default;

void HolidayImportWindow::read_text()
{
    notice_.reset();
    // Closes a preview of the previous notice, so that it cannot be mistaken for the text now
    // being read.
    preview_.reset();
    try {
        notice_ = holiday_notice::read(text_->toPlainText());
    } catch (const Failure& e) {
        // Since notice_ was cleared before the attempt, a refused text leaves nothing to preview
        // or write.
        result_->setText(e.message() + QStringLiteral("\n没有写入任何文件。"));
        preview_button_->setEnabled(false);
        write_->setEnabled(false);
        return;
    }
    QStringList lines{QStringLiteral("读到 %1 年的放假安排:").arg(notice_->year)};
    lines << holiday_notice::summary(*notice_);
    lines << QStringLiteral("请在月历中预览核对, 然后点 \"写入\" 保存为 holidays/%1.json。").arg(notice_->year);
    result_->setText(lines.join(QLatin1Char('\n')));
    preview_button_->setEnabled(true);
    write_->setEnabled(true);
}

void HolidayImportWindow::show_preview()
{
    if (!notice_)
        return;
    // The notice's days alone, in a month view of their own: nothing of the panel's changes yet.
    preview_kinds_ = std::make_unique<DayKinds>();
    preview_kinds_->set_year_file(notice_->file);
    preview_ = std::make_unique<MonthView>(*preview_kinds_, today_);
    preview_->setWindowTitle(QStringLiteral("Vantor的桌面工具 - %1年放假安排预览").arg(notice_->year));
    // Opens the preview on the first day listed in the notice, or on 1 January of its year when it
    // lists none.
    const QDate first = notice_->file.days.isEmpty() ? QDate(notice_->year, 1, 1) : notice_->file.days.first().date;
    preview_->select_day(first);
    preview_->show();
}

void HolidayImportWindow::write()
{
    if (!notice_)
        return;
    try {
        // A failed store throws, so the success text, the disabled button and the signal are
        // reached only once the file is kept.
        const year_file::YearFile file = holiday_year_files::store(notice_->year, notice_->bytes);
        result_->setText(QStringLiteral("已写入 %1").arg(holiday_year_files::path(notice_->year)));
        // Turned off only after success: a failed write leaves the button on for another try, and
        // a new read turns it on again.
        write_->setEnabled(false);
        emit written(file);
    } catch (const Failure& e) {
        result_->setText(QStringLiteral("写入失败: %1").arg(e.message()));
    }
}
