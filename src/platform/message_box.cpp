#include "platform/message_box.h"

#include <QMessageBox>
#include <QPushButton>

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
