#pragma once
// The yearly holiday files the program keeps: holidays/<year>.json in the working folder, each as it was
// downloaded (calendar/year_file's format), for the years of the lunar table, 1901..2100. A file is kept
// only once it has been accepted whole, and written atomically (a temporary file renamed over the old
// one), so a download that is refused, cut short or lost leaves the kept file as it was.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "calendar/year_file.h"

namespace holiday_year_files {

constexpr int first_year = 1901;
constexpr int last_year = 2100;

// holidays/ under the working folder.
QString folder_path();
// holidays/<year>.json under the working folder.
QString path(int year);

struct Kept {
    QList<year_file::YearFile> files;  // in year order
    // One line per kept file that could not be used, naming the file and why; the file is left alone.
    QStringList problems;
};
// Reads every kept file of the years first_year..last_year. Other names in the folder are not looked at.
Kept load_all();

// The bytes kept for the year; empty when there are none (or they cannot be read).
QByteArray kept_bytes(int year);

// Checks the bytes as the year's file and keeps them, unchanged, as holidays/<year>.json. Throws Failure
// when they are refused (nothing is written) or cannot be written (the kept file is then unchanged).
year_file::YearFile store(int year, const QByteArray& bytes);

}  // namespace holiday_year_files
