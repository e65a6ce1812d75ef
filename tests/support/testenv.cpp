#include "tests/support/testenv.h"

#include "core/clock.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

TestHome::TestHome()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("PrintFormat"));
    QFile::copy(seedDatabase(), databasePath());
    QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Paths::setProgramFolder(m_dir.path());
}

TestHome::~TestHome()
{
    m_dm.reset();
    Paths::setProgramFolder(QString());
    Clock::set(QDateTime());
}

QString TestHome::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

QString TestHome::databasePath() const
{
    return file(QStringLiteral("data/data.mdb"));
}

QString TestHome::seedDatabase()
{
    return QStringLiteral(TALVORO_SEED_DB);
}

TDM_CS &TestHome::dm()
{
    if (!m_dm) {
        m_dm = std::make_unique<TDM_CS>();
        QString error;
        if (!m_dm->openMainDatabase(&error))
            qFatal("test database: %s", qPrintable(error));
    }
    return *m_dm;
}

void TestHome::loginAs(const QString &userCode)
{
    TDM_CS &d = dm();
    const auto rows = d.db().rows(QStringLiteral("select * from BM_YG where BM=?"), {userCode});
    if (rows.isEmpty())
        qFatal("no employee %s", qPrintable(userCode));
    d.CurrentUserCode = rows.first().value(QStringLiteral("BM")).toString();
    d.CurrentUserName = rows.first().value(QStringLiteral("MC")).toString();
    d.CurrentUserRights = rows.first().value(QStringLiteral("QXQT")).toString();
}
