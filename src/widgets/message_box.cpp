#include "widgets/message_box.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <limits>

namespace message_box {
namespace {
Recorder& recorder()
{
    static Recorder r;
    return r;
}

// What a box adds around its text: icon, margins, the button row, and the window manager's title bar
// and frame, which the box's own geometry does not include.
constexpr int text_width = 480;
constexpr int narrowest_text_width = 300;
constexpr int box_chrome_height = 120;
constexpr int frame_allowance = 60;

// A box for a text taller than the work area: the text scrolls inside, the button stays below it, and
// the whole box, frame included, stands inside the work area.
std::unique_ptr<QDialog> scrolling_box(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                       const QRect& area)
{
    auto box = std::make_unique<QDialog>(parent);
    box->setWindowTitle(title);
    box->setSizeGripEnabled(true);

    auto* icon = new QLabel;
    const int icon_size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
    icon->setPixmap(
        box->style()
            ->standardIcon(kind == Kind::information ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxCritical,
                           nullptr, box.get())
            .pixmap(icon_size, icon_size));
    icon->setAlignment(Qt::AlignTop);

    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* scroll = new QScrollArea;
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);

    auto* layout = new QGridLayout(box.get());
    layout->addWidget(icon, 0, 0);
    layout->addWidget(scroll, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);

    const QSize room(qMax(200, area.width() - frame_allowance), qMax(150, area.height() - frame_allowance));
    const QSize size(qMin(room.width(), text_width + icon_size + 80), room.height());
    box->setMaximumSize(room);
    box->resize(size);
    box->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    return box;
}

// Whether a message box for `text` stands in `area`. The text is laid out as the box lays it out (a
// text document, which expands tabs and takes the glyphs of fallback fonts with their own heights), at
// the narrowest width a box gives its text and breaking anywhere: the tallest the box can make it.
bool fits(const QString& text, const QRect& area)
{
    QTextDocument document;
    document.setDefaultFont(QApplication::font("QMessageBoxLabel"));
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(narrowest_text_width);
    return document.size().height() + box_chrome_height + frame_allowance <= area.height() * 4 / 5;
}

void show(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    const QString shown = shown_text(text);
    if (recorder()) {
        recorder()(kind, title, shown);
        return;
    }
    const std::unique_ptr<QDialog> box = make_box(kind, parent, title, shown, work_area());
    box->exec();
}
}  // namespace

QString shown_text(const QString& text)
{
    if (text.size() <= max_shown_chars)
        return text;
    int cut = max_shown_chars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("\n\n……(全文共%1个字符,此处只显示前%2个)").arg(text.size()).arg(cut);
}

QRect work_area()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

std::unique_ptr<QDialog> make_box(Kind kind, QWidget* parent, const QString& title, const QString& text,
                                  const QRect& area)
{
    if (!fits(text, area))
        return scrolling_box(kind, parent, title, text, area);
    auto box =
        std::make_unique<QMessageBox>(kind == Kind::information ? QMessageBox::Information : QMessageBox::Critical,
                                      title, QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    show(Kind::information, parent, title, text);
}
void error(QWidget* parent, const QString& title, const QString& text) { show(Kind::error, parent, title, text); }
void set_recorder(Recorder r) { recorder() = std::move(r); }

namespace {
bool& recorded_offer_taken()
{
    static bool taken = false;
    return taken;
}
}  // namespace

void set_recorded_offer_taken(bool taken) { recorded_offer_taken() = taken; }

bool error_with_offer(QWidget* parent, const QString& title, const QString& text, const QString& offer_text)
{
    if (recorder()) {
        recorder()(Kind::error, title, text);
        return recorded_offer_taken();
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Close, parent);
    QPushButton* offer = box.addButton(offer_text, QMessageBox::AcceptRole);
    box.setDefaultButton(offer);
    box.exec();
    return box.clickedButton() == offer;
}

}  // namespace message_box
