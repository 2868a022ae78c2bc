#include "platform/message_box.h"

#include <QMessageBox>

namespace message_box {
namespace {
Recorder& recorder()
{
    static Recorder r;
    return r;
}

void show(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    if (recorder()) {
        recorder()(kind, title, text);
        return;
    }
    // The text is shown as it is: a box often carries what a service sent, which must not be read as
    // markup (nor name a picture for the box to load).
    QMessageBox box(kind == Kind::information ? QMessageBox::Information : QMessageBox::Critical, title, text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
}  // namespace

void information(QWidget* parent, const QString& title, const QString& text)
{
    show(Kind::information, parent, title, text);
}
void error(QWidget* parent, const QString& title, const QString& text) { show(Kind::error, parent, title, text); }
void set_recorder(Recorder r) { recorder() = std::move(r); }

}  // namespace message_box
