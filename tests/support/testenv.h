#pragma once

#include "core/datamodule.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A program folder of its own for one test: a temporary folder with data/data.mdb copied from
// the database the build made (never from the build's program folder, which a user may have
// worked in) and an empty Default.ini. It becomes the program folder while it lives.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    QString databasePath() const;

    // A data module with the database open and, when `userCode` is given, that user logged in.
    TDM_CS &dm();
    void loginAs(const QString &userCode);

    // The fresh database the build made, at the latest schema version.
    static QString seedDatabase();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM_CS> m_dm;
};
