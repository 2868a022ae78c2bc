#include "platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include "platform/failure.h"

namespace app_folders {

QString user_data_folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .absoluteFilePath(QStringLiteral("vantor-desktop-tool"));
}

bool enter_working_folder(QString* error)
{
    if (QFileInfo(QStringLiteral("img")).isDir())
        return true;
    const QString folder = user_data_folder();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int why = errno;
        *error = QStringLiteral("无法创建数据文件夹 %1").arg(folder);
        if (why)
            *error += QStringLiteral(": ") + system_error_text(why);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("无法进入数据文件夹 %1").arg(folder);
        return false;
    }
    return true;
}

QString install_data_folder()
{
    // The build writes the path from the binary's install folder to the data folder (GNUInstallDirs).
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" VANTOR_INSTALL_DATA_RELATIVE));
}

QString data_file(const QString& relative)
{
    const QString own = QDir::current().absoluteFilePath(relative);
    if (QFileInfo::exists(own) || !QCoreApplication::instance())
        return own;
    const QString installed = QDir(install_data_folder()).filePath(relative);
    return QFileInfo::exists(installed) ? installed : own;
}

}  // namespace app_folders
