#include "workdir.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
void copy_tree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
    }
}
}  // namespace

TempWorkdir::TempWorkdir(bool with_images) : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
    if (with_images)
        copy_tree(source_path(QStringLiteral("resources/img")), dir_.filePath(QStringLiteral("img")));
}

TempWorkdir::~TempWorkdir() { QDir::setCurrent(previous_); }

QByteArray TempWorkdir::read(const QString& relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TempWorkdir::write(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(file(relative)).path());
    QFile f(file(relative));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString fixture_path(const QString& name) { return QStringLiteral(VANTOR_FIXTURE_DIR "/") + name; }
QString source_path(const QString& relative) { return QStringLiteral(VANTOR_SOURCE_DIR "/") + relative; }
