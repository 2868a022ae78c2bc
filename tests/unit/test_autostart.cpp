// 显示设置's 登录时启动: the check box shows whether the user's XDG autostart entry starts the panel, and
// 确定 writes or removes it, under $XDG_CONFIG_HOME or, without it, ~/.config; a folder that cannot be
// written is said in a box and changes nothing.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "display_settings/display_settings_window.h"
#include "platform/autostart.h"
#include "widgets/message_box.h"

namespace {

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class TestAutostart : public QObject {
    Q_OBJECT

    QByteArray saved_home;
    QByteArray saved_config;

private slots:
    void initTestCase()
    {
        saved_home = qgetenv("HOME");
        saved_config = qgetenv("XDG_CONFIG_HOME");
    }
    void cleanup()
    {
        qputenv("HOME", saved_home);
        if (saved_config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_config);
        message_box::set_recorder(nullptr);
    }

    void login_box_follows_the_entry_data()
    {
        QTest::addColumn<bool>("xdg_config_home");
        QTest::addColumn<QByteArray>("entry");  // what is there before; empty: nothing
        QTest::addColumn<bool>("checked");      // how the box shows it
        QTest::addColumn<bool>("choose");       // what the person leaves it at
        const QByteArray ours = "[Desktop Entry]\nType=Application\nExec=vantor-desktop-tool\n";
        QTest::newRow("no entry, XDG_CONFIG_HOME, switched on") << true << QByteArray() << false << true;
        QTest::newRow("no entry, ~/.config, switched on") << false << QByteArray() << false << true;
        QTest::newRow("an entry, switched off") << true << ours << true << false;
        QTest::newRow("an entry GNOME switched off, switched on")
            << false << QByteArray(ours + "X-GNOME-Autostart-enabled=false\n") << false << true;
        QTest::newRow("a hidden entry, left off") << true << QByteArray(ours + "Hidden=true\n") << false << false;
    }
    void login_box_follows_the_entry()
    {
        QFETCH(bool, xdg_config_home);
        QFETCH(QByteArray, entry);
        QFETCH(bool, checked);
        QFETCH(bool, choose);
        QTemporaryDir home;
        QTemporaryDir config;
        qputenv("HOME", home.path().toUtf8());
        if (xdg_config_home)
            qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        else
            qunsetenv("XDG_CONFIG_HOME");
        const QString expected = (xdg_config_home ? config.path() : home.path() + QStringLiteral("/.config")) +
                                 QStringLiteral("/autostart/vantor-desktop-tool.desktop");
        QCOMPARE(autostart::entry_path(), expected);
        if (!entry.isEmpty())
            write(expected, entry);

        DisplaySettingsWindow window(DisplaySetting{}, {}, QStringLiteral("浅色"));
        QCOMPARE(window.login_box()->text(), QStringLiteral("登录时启动"));
        QCOMPARE(window.login_box()->isChecked(), checked);
        window.login_box()->setChecked(choose);
        QSignalSpy chosen(&window, &DisplaySettingsWindow::chosen);
        window.findChild<QPushButton*>(QStringLiteral("push_button_ok"))->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(autostart::enabled(), choose);
        const QByteArray now = read(expected);
        if (choose) {
            QVERIFY2(now.startsWith("[Desktop Entry]\n"), now.constData());
            QVERIFY2(now.contains("\nExec="), now.constData());
            QVERIFY2(now.contains("\nX-GNOME-Autostart-enabled=true\n"), now.constData());
            QVERIFY(!now.contains("Hidden=true"));
        } else if (checked) {
            QVERIFY(!QFile::exists(expected));  // switched off: the entry is gone
        } else {
            QCOMPARE(now, entry);  // left as it was
        }
        // A window opened again shows it so.
        DisplaySettingsWindow again(DisplaySetting{}, {}, QStringLiteral("浅色"));
        QCOMPARE(again.login_box()->isChecked(), choose);
    }

    // The autostart folder cannot be made (a file stands in its place): a box says so, the window stays
    // with its box unchecked, and nothing is chosen.
    void a_folder_that_cannot_be_written_is_said()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        write(config.path() + QStringLiteral("/autostart"), "not a folder");
        QStringList boxes;
        message_box::set_recorder([&boxes](message_box::Kind, const QString&, const QString& text) { boxes << text; });
        DisplaySettingsWindow window(DisplaySetting{}, {}, QStringLiteral("浅色"));
        QVERIFY(!window.login_box()->isChecked());
        window.login_box()->setChecked(true);
        QSignalSpy chosen(&window, &DisplaySettingsWindow::chosen);
        window.findChild<QPushButton*>(QStringLiteral("push_button_ok"))->click();
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("登录时启动没有改成: 无法创建文件夹")),
                 qPrintable(boxes.first()));
        QVERIFY(!window.login_box()->isChecked());
        QCOMPARE(read(config.path() + QStringLiteral("/autostart")), QByteArray("not a folder"));
    }
};

QTEST_MAIN(TestAutostart)
#include "test_autostart.moc"
