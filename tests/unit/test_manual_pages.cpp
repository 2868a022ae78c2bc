// The manual pages, English and Chinese, against the program as it is: their list of the tray menu
// is the menu the panel builds, entry for entry and in its order, and their FILES name every settings
// file the program keeps (each "config_path" of the settings code) and the holiday folder.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

#include "my_pyqt_form.h"
#include "panel_fixture.h"

namespace {

QString read_text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The lines of the section that starts with `heading` (".SH TRAY MENU"), up to the next section.
QStringList section(const QString& page, const QString& heading)
{
    QStringList lines;
    bool inside = false;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral(".SH "))) {
            inside = line == heading;
            continue;
        }
        if (inside)
            lines << line;
    }
    return lines;
}

// The entries a section lists: the bold tag (".B 城市选择") under each ".TP".
QStringList entries(const QStringList& lines)
{
    QStringList found;
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == QStringLiteral(".TP") && lines[i + 1].startsWith(QStringLiteral(".B ")))
            found << lines[i + 1].mid(3).trimmed();
    return found;
}

}  // namespace

class TestManualPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PanelFixture> fixture;
    QStringList tray_entries;

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<PanelFixture>();
        MyPyQtForm& panel = fixture->start_panel(PanelFixture::unsettled);
        // The tray's menu: the panel's menu that ends the program.
        for (const QMenu* menu : panel.findChildren<QMenu*>()) {
            QStringList texts;
            for (const QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts << action->text();
            if (texts.contains(QStringLiteral("退出")))
                tray_entries = texts;
        }
        QVERIFY2(tray_entries.size() > 3, qPrintable(tray_entries.join(QLatin1Char('|'))));
    }
    void cleanupTestCase() { fixture.reset(); }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("menu_heading");
        QTest::addColumn<QString>("files_heading");
        QTest::newRow("English") << "packaging/vantor-desktop-tool.1"
                                 << ".SH TRAY MENU"
                                 << ".SH FILES";
        QTest::newRow("zh_CN") << "packaging/zh_CN/vantor-desktop-tool.1"
                               << ".SH 托盘菜单"
                               << ".SH 文件";
    }

    // Every entry of the tray menu, in its order; an entry whose text changes with the panel's state
    // ("显示面板" or "隐藏面板") is listed as "显示面板 / 隐藏面板".
    void pages_list_the_tray_menu_data() { pages_data(); }
    void pages_list_the_tray_menu()
    {
        QFETCH(QString, page);
        QFETCH(QString, menu_heading);
        const QString text = read_text(QStringLiteral(VANTOR_SOURCE_DIR "/") + page);
        QVERIFY2(!text.isEmpty(), qPrintable(page));
        const QStringList listed = entries(section(text, menu_heading));
        QCOMPARE(listed.size(), tray_entries.size());
        for (int i = 0; i < listed.size(); ++i) {
            const QStringList names = listed[i].split(QStringLiteral(" / "));
            QVERIFY2(names.contains(tray_entries[i]),
                     qPrintable(QStringLiteral("entry %1: the menu says \"%2\", the page \"%3\"")
                                    .arg(i + 1)
                                    .arg(tray_entries[i], listed[i])));
        }
    }

    // Every settings file the program keeps, and the holiday folder.
    void pages_name_every_file_data() { pages_data(); }
    void pages_name_every_file()
    {
        QFETCH(QString, page);
        QFETCH(QString, files_heading);
        const QString files =
            section(read_text(QStringLiteral(VANTOR_SOURCE_DIR "/") + page), files_heading).join(QLatin1Char('\n'));
        QStringList kept{QStringLiteral("config/service_setting.json"), QStringLiteral("holidays/"),
                         QStringLiteral("log.log")};
        // A file is named where its path is made, or as the name of its settings table.
        const QRegularExpression config_path(
            QStringLiteral("(?:config_path\\(QStringLiteral\\(|setting_table::File table\\{\\s*)\"([a-z_]+\\.json)\""));
        QDirIterator sources(QStringLiteral(VANTOR_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            auto found = config_path.globalMatch(read_text(sources.next()));
            while (found.hasNext())
                kept << QStringLiteral("config/") + found.next().captured(1);
        }
        QVERIFY(kept.contains(QStringLiteral("config/display_setting.json")));
        QVERIFY(kept.contains(QStringLiteral("config/drink_reminder.json")));
        for (const QString& file : kept)
            QVERIFY2(files.contains(file), qPrintable(QStringLiteral("%1 does not name %2").arg(page, file)));
    }
};

QTEST_MAIN(TestManualPages)
#include "test_manual_pages.moc"
