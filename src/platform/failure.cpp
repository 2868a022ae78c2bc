#include "platform/failure.h"

#include <cerrno>

Failure::Failure(const QString& message, const QString& advice)
    : std::runtime_error(message.toStdString()), advice_(advice)
{
}

Failure::Failure(const std::string& message) : std::runtime_error(message) {}

QString system_error_text(int error_number)
{
    switch (error_number) {
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EROFS:
            return QStringLiteral("文件系统是只读的");
        case ENOSPC:
            return QStringLiteral("磁盘已满");
        case EDQUOT:
            return QStringLiteral("超出了磁盘配额");
        case EISDIR:
            return QStringLiteral("这是一个文件夹, 不是文件");
        case ENOTDIR:
            return QStringLiteral("路径中有一项不是文件夹");
        case ENOENT:
            return QStringLiteral("文件夹不存在");
        case ENAMETOOLONG:
            return QStringLiteral("路径过长");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("打开的文件过多");
        default:
            return qt_error_string(error_number);
    }
}
