// Outside text through the widgets that show it, offscreen: the first byte picks the place (a Reading
// box, an error box, a one-line label of the holiday list or the weather strip, a log line), the rest
// is the text as UTF-8. Whatever the text, it is shown as plain text within the place's bounds: a box
// within the work area, a one-line label on one line and no longer than its cut, a log record on one
// line. The widgets are laid out and painted, so a fault in rendering is found here too.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "fuzz_support.h"
#include "util/logger.h"
#include "util/shown_line.h"
#include "widgets/message_box.h"

namespace {

const QRect work_area(0, 0, 1280, 720);

bool has_line_break(const QString& text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029 ||
            c.unicode() == 0x85)
            return true;
    return false;
}

void paint(QWidget* widget)
{
    QImage image(widget->size().boundedTo(QSize(2000, 2000)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    widget->render(&painter);
}

void show_in_box(const QString& text, message_box::Kind kind)
{
    const QString shown = message_box::shown_text(text);
    if (shown.size() > message_box::max_shown_chars + 64)
        fuzz::fail(QStringLiteral("a box would show %1 characters").arg(shown.size()));
    const std::unique_ptr<QDialog> box =
        message_box::make_box(kind, nullptr, QStringLiteral("生活小窍门"), shown, work_area);
    // (An empty text is not looked for: the icon's label holds no text either.)
    for (QLabel* label : box->findChildren<QLabel*>())
        if (!shown.isEmpty() && label->text() == shown && label->textFormat() != Qt::PlainText)
            fuzz::fail(QStringLiteral("the text is shown in format %1").arg(label->textFormat()));
    box->show();
    if (box->height() > work_area.height() || box->width() > work_area.width())
        fuzz::fail(QStringLiteral("a box of %1 x %2 for a work area of %3 x %4")
                       .arg(box->width())
                       .arg(box->height())
                       .arg(work_area.width())
                       .arg(work_area.height()));
    paint(box.get());
    box->hide();
}

void show_on_one_line(const QString& text, int max_chars)
{
    const QString line = shown_line::cut(text, max_chars);
    if (has_line_break(line) || line.toUcs4().size() > max_chars)
        fuzz::fail(QStringLiteral("cut to %1: \"%2\"").arg(max_chars).arg(line.left(200)));
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setText(line);
    label.resize(label.sizeHint().boundedTo(QSize(400, 100)));
    paint(&label);
}

}  // namespace

// What fontconfig keeps of the fonts Qt's font database asked for is never given back, once per process;
// it shows as a leak only when the process ends, and no input causes it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: it lives as long as the process, and its teardown at exit is no input's doing.
    static QApplication* app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    switch (data[0] % 4) {
        case 0:
            show_in_box(text, message_box::Kind::information);
            break;
        case 1:
            show_in_box(text, message_box::Kind::error);
            break;
        case 2:
            show_on_one_line(text, 1 + data[0] / 4 % 16);
            break;
        default: {
            const QString line = Logger::one_line(text);
            if (has_line_break(line))
                fuzz::fail(QStringLiteral("a log message on more than one line: \"%1\"").arg(line.left(200)));
            break;
        }
    }
    return 0;
}
