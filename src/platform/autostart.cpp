#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include "platform/app_folders.h"

namespace autostart {
namespace {

const QString file_name = QStringLiteral("vantor-desktop-tool.desktop");

// The Exec line's program: the name on the PATH for the installed binary, else the running binary's
// path quoted as the desktop entry format asks.
QString exec_of_this_program()
{
    const QString running = QCoreApplication::applicationFilePath();
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("vantor-desktop-tool"));
    if (!installed.isEmpty() && QFileInfo(installed).canonicalFilePath() == QFileInfo(running).canonicalFilePath())
        return QStringLiteral("vantor-desktop-tool");
    QString quoted = running;
    for (const QString& special :
         {QStringLiteral("\\"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("$")})
        quoted.replace(special, QStringLiteral("\\") + special);
    return QStringLiteral("\"%1\"").arg(quoted);
}

// The entry's lines: the package's autostart entry where it is installed, else the same entry as the
// package writes it.
QStringList entry_lines()
{
    QFile installed(QDir(app_folders::install_data_folder()).filePath(QStringLiteral("autostart/") + file_name));
    if (installed.open(QIODevice::ReadOnly))
        return QString::fromUtf8(installed.readAll()).split(QLatin1Char('\n'));
    return {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Vantor的桌面工具"),
        QStringLiteral("Name[zh_CN]=Vantor的桌面工具"),
        QStringLiteral("Comment=Starts the side panel at login"),
        QStringLiteral("Comment[zh_CN]=登录时启动桌面侧边栏"),
        QStringLiteral("Icon=vantor-desktop-tool"),
        QStringLiteral("Exec=vantor-desktop-tool"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("StartupNotify=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
}

}  // namespace

QString entry_path()
{
    // QStandardPaths follows $XDG_CONFIG_HOME, and ~/.config without it.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/") + file_name);
}

bool enabled()
{
    QFile entry(entry_path());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    bool in_entry = false;
    // An entry file is small; a huge one is not ours to read whole.
    for (const QString& raw : QString::fromUtf8(entry.read(64 * 1024)).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            in_entry = line == QStringLiteral("[Desktop Entry]");
        if (!in_entry)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if ((key == QStringLiteral("Hidden") && value == QStringLiteral("true")) ||
            (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false")))
            return false;
    }
    return true;
}

bool set_enabled(bool on, QString* error)
{
    const QString path = entry_path();
    if (!on) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        *error = QStringLiteral("无法删除 %1").arg(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(path).path());
        return false;
    }
    QStringList lines = entry_lines();
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + exec_of_this_program();
        if (line.startsWith(QStringLiteral("Hidden=")))
            line = QStringLiteral("Hidden=false");
        if (line.startsWith(QStringLiteral("X-GNOME-Autostart-enabled=")))
            line = QStringLiteral("X-GNOME-Autostart-enabled=true");
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QSaveFile file(path);
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("无法写入 %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace autostart
