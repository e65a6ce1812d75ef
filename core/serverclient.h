#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The database server's own client programs (pg_dump, pg_restore), run as child processes for
// the shop's database. The address goes on the command line as a connection string without the
// password; the password goes only into the child's environment (PGPASSWORD), so no process
// list shows it.
namespace ServerClient {

// "host='..' port=.. dbname='..' user='..'" with the parts that are set, the same connect
// time-out as the programs' own connection, the same lock wait and the same end of a silent
// network (Database::linkOptions()), and the settings' options (ServerAddress::options) as the
// programs' connection takes them; never the password.
QString connectionString(const ServerAddress &server);

// Runs `program` (looked up on PATH) with `arguments` and waits for it. With a server, its
// connection string is added as --dbname and its password put in the environment; an address
// with keys it does not know is refused, as the programs' connection refuses it. False with
// the reason: a program that is missing, a server it could not reach (in Chinese, as the programs'
// own connection says it), or what it wrote on its error output. `output` gets
// what it wrote on its standard output.
bool run(const QString &program, const QStringList &arguments, const ServerAddress *server, QByteArray *output,
         QString *error);

// The message for a client program that is not installed.
QString missingProgramText(const QString &program);

} // namespace ServerClient
