// small-panel: the smallest Qt program of the panel's shape, the yardstick of bench/footprint.sh: a
// 400 x 1000 frameless window with 21 labels of Chinese text, a tray icon and a clock label that
// changes once a second. It fetches nothing, reads no file and keeps no state.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Not the program's name: Qt names its other windows (the tray icon's among them) after the program,
    // and footprint.sh must time the map of this one.
    window.setWindowTitle(QStringLiteral("small panel window"));
    window.setGeometry(0, 0, 400, 1000);
    const QStringList texts = {
        QStringLiteral("2026年12月14日 星期一"),
        QStringLiteral("丙午马年 农历冬月初六"),
        QStringLiteral("射手座 第 51 周"),
        QStringLiteral("17日 晴"),
        QStringLiteral("2~13℃"),
        QStringLiteral("◉ 杭州"),
        QStringLiteral("18日\n多云"),
        QStringLiteral("1~16℃"),
        QStringLiteral("19日\n多云转晴"),
        QStringLiteral("2~11℃"),
        QStringLiteral("20日\n晴"),
        QStringLiteral("0~13℃"),
        QStringLiteral("21日\n晴转多云"),
        QStringLiteral("2~13℃"),
        QStringLiteral("今天:   工作日"),
        QStringLiteral("周二:   工作日"),
        QStringLiteral("微博热搜"),
        QStringLiteral("60秒读世界"),
        QStringLiteral("Looking"),
        QStringLiteral("Reading"),
    };
    for (int i = 0; i < texts.size(); ++i) {
        auto* label = new QLabel(texts[i], &window);
        label->setGeometry(20 + (i % 4) * 90, 110 + (i / 4) * 60, 90, 50);
    }
    auto* clock = new QLabel(&window);
    clock->setGeometry(190, 29, 191, 41);
    QFont big = clock->font();
    big.setPointSize(24);
    clock->setFont(big);
    const auto tick = [clock] { clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    tick();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(1000);

    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setBrush(QColor(40, 120, 200));
    painter.drawEllipse(2, 2, 28, 28);
    painter.end();
    QSystemTrayIcon tray{QIcon(icon)};
    tray.show();

    window.show();
    return app.exec();
}
