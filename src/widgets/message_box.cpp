#include "widgets/message_box.h"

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
    if (kind == Kind::information)
        QMessageBox::information(parent, title, text);
    else
        QMessageBox::critical(parent, title, text);
}
}  // namespace

void information(QWidget* parent, const QString& title, const QString& text)
{
    show(Kind::information, parent, title, text);
}
void error(QWidget* parent, const QString& title, const QString& text) { show(Kind::error, parent, title, text); }
void set_recorder(Recorder r) { recorder() = std::move(r); }

}  // namespace message_box
