#pragma once

#include "core/database.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The upgrade script of "账套升级", kept line for line as the window lists it. Each line runs as
// its own statements and fails on its own: a line whose change is in the file already (a column
// that exists, a print code that is there) is refused, and the script goes on. The schema steps
// that open a database stay the way an older file is brought up to date; this script is the
// window's own.
namespace UpgradeScript {

struct Line
{
    QString text;           // as listed; empty for a blank line
    QStringList statements; // what runs on a database file (one ADD COLUMN per column)
};

const QVector<Line> &lines();
// What a line runs on `engine`: on the server an added column takes the server's type.
QStringList statements(const Line &line, Database::Engine engine);

// Runs every line in order; the answer holds one tick per line: true when every statement of
// the line ran (blank lines included), false when the database refused one.
QVector<bool> run(const Database &db);

} // namespace UpgradeScript
