// The working folder: the start folder when it holds img/, otherwise the per-user data folder
// ($XDG_DATA_HOME or ~/.local/share, then vantor-desktop-tool), created when missing.
#include <QTemporaryDir>
#include <QtTest>

#include "platform/app_folders.h"

class TestAppFolders : public QObject {
    Q_OBJECT

    QByteArray saved_home_, saved_data_home_;
    QString saved_folder_;

private slots:
    void init()
    {
        saved_home_ = qgetenv("HOME");
        saved_data_home_ = qgetenv("XDG_DATA_HOME");
        saved_folder_ = QDir::currentPath();
    }
    void cleanup()
    {
        QDir::setCurrent(saved_folder_);
        qputenv("HOME", saved_home_);
        if (saved_data_home_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved_data_home_);
    }

    void working_folder_data()
    {
        QTest::addColumn<QString>("in_start_folder");  // "img/" a folder, "img" a file, or nothing
        QTest::addColumn<bool>("xdg_data_home");
        QTest::addColumn<QString>("expected");  // relative to the temporary root
        QTest::newRow("a folder with img/ is kept") << "img/" << true << "start";
        QTest::newRow("without img/: $XDG_DATA_HOME") << "" << true << "data/vantor-desktop-tool";
        QTest::newRow("without img/: ~/.local/share") << "" << false << "home/.local/share/vantor-desktop-tool";
        QTest::newRow("a file named img is no picture folder")
            << "img" << false << "home/.local/share/vantor-desktop-tool";
    }

    void working_folder()
    {
        QFETCH(QString, in_start_folder);
        QFETCH(bool, xdg_data_home);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("start"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        if (in_start_folder == QLatin1String("img/"))
            QDir(root.path()).mkpath(QStringLiteral("start/img"));
        if (in_start_folder == QLatin1String("img")) {
            QFile file(root.filePath(QStringLiteral("start/img")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qputenv("HOME", root.filePath(QStringLiteral("home")).toLocal8Bit());
        if (xdg_data_home)
            qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
        else
            qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(root.filePath(QStringLiteral("start")));

        QString error;
        QVERIFY(app_folders::enter_working_folder(&error));
        QVERIFY(error.isEmpty());
        QCOMPARE(QDir::currentPath(), QDir(root.filePath(expected)).canonicalPath());
    }

    void the_data_folder_keeps_its_files()
    {
        QTemporaryDir root;
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        const QString config = root.filePath(QStringLiteral("vantor-desktop-tool/config"));
        QVERIFY(QDir().mkpath(config));
        QFile setting(config + QStringLiteral("/city_setting.json"));
        QVERIFY(setting.open(QIODevice::WriteOnly));
        setting.write("{}");
        setting.close();
        QDir::setCurrent(root.path());

        QString error;
        QVERIFY(app_folders::enter_working_folder(&error));
        QCOMPARE(QDir::currentPath(), QDir(root.filePath(QStringLiteral("vantor-desktop-tool"))).canonicalPath());
        QVERIFY(QFileInfo::exists(QStringLiteral("config/city_setting.json")));
    }

    void a_data_folder_that_cannot_be_made_is_reported()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("data")));  // a file where the folder should go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
        QDir::setCurrent(root.path());

        QString error;
        QVERIFY(!app_folders::enter_working_folder(&error));
        QVERIFY(error.contains(root.filePath(QStringLiteral("data/vantor-desktop-tool"))));
        QCOMPARE(QDir::currentPath(), QDir(root.path()).canonicalPath());  // it works where it was started
    }
};

QTEST_MAIN(TestAppFolders)
#include "test_app_folders.moc"
