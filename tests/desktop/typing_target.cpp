// typing_target: another program's window for the desktop runs, one line of text that a person can
// click into and type in. Whatever it holds is written to the file named on the command line at every
// change, so a run can tell where the keys it typed arrived.
//   typing_target FILE
#include <QApplication>
#include <QFile>
#include <QLineEdit>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("typing-target"));
    edit.resize(300, 80);
    QObject::connect(&edit, &QLineEdit::textChanged, [&path](const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    });
    edit.move(100, 100);
    edit.show();
    return app.exec();
}
