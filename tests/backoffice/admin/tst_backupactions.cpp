/*
 * Checks the backup, restore and compact actions against a real test database. init records every
 * file dialog request in m_dialogs and answers with m_answer, where an empty string acts as a
 * cancel, and it pins the clock so the suggested backup name is fixed. ScriptedResponder captures
 * the message boxes and supplies queued answers. cleanup removes the dialog handler and the fixed
 * clock so no other test reaches this object. Row counts of BM_XM show which data survived each
 * action.
 */
#include "backoffice/admin/backupactions.h"
#include "core/clock.h"
#include "core/maintenance.h"
#include "core/settings.h"
#include "core/ui/filedialogs.h"
#include "tests/support/backuprows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// One file dialog request as the action made it: its kind, title, start path and filter.
struct Dialog
{
    FileDialogs::Kind kind;
    QString title;
    QString start;
    QString filter;
};

// The number of BM_XM rows, which shows whether a restore replaced the data.
int items(TDM_CS &dm)
{
    return dm.db().scalar(QStringLiteral("select count(*) from BM_XM")).toInt();
}

// Adds one BM_XM row with the given code.
void addItem(TDM_CS &dm, const QString &code)
{
    dm.db().execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values (?, 'x', 1)"), {code});
}

} // namespace

class TestBackupActions : public QObject
{
    Q_OBJECT
private:
    // Every dialog requested since init, in order.
    QList<Dialog> m_dialogs;
    // The path the dialog handler returns; an empty string stands for a cancelled dialog.
    QString m_answer;

private slots:
    void init()
    {
        // A fixed moment, so the suggested backup name can be compared exactly.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        m_dialogs.clear();
        // Replaces the real dialog: the request is recorded and m_answer is returned.
        FileDialogs::setHandler([this](FileDialogs::Kind k, const QString &t, const QString &s, const QString &f) {
            m_dialogs.append({k, t, s, f});
            return m_answer;
        });
    }
    void cleanup()
    {
        // Removed so that later tests cannot call back into this object.
        FileDialogs::setHandler({});
        Clock::set(QDateTime());
    }

    void manualBackup_data()
    {
        QTest::addColumn<QString>("answer"); // relative to the test folder; empty: cancel
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("name gets .bak") << "x" << "x.bak" << "备份成功！";
        // A name that already ends in .bak still gets another one appended.
        QTest::newRow("always appended") << "x.bak" << "x.bak.bak" << "备份成功！";
        QTest::newRow("cancel") << "" << "" << "";
        // A folder that does not exist makes the backup fail with the failure text, and no file is
        // written.
        QTest::newRow("missing folder") << "gone/x" << "" << "备份失败，请重试！";
    }
    void manualBackup()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QString, message);
        TestHome home;
        addItem(home.dm(), QStringLiteral("A"));
        // An empty answer stays empty, so the action sees a cancel rather than the test folder's
        // path.
        m_answer = answer.isEmpty() ? QString() : home.file(answer);
        ScriptedResponder boxes;
        BackupActions::manualBackup(nullptr, home.dm());
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().kind, FileDialogs::Kind::Save);
        // The suggested name is the clock's day written as eight digits, with no extension.
        QCOMPARE(QFileInfo(m_dialogs.first().start).fileName(), QStringLiteral("20240305"));
        QCOMPARE(m_dialogs.first().filter, QStringLiteral("保存为 (*.bak) (*)"));
        // A cancelled dialog shows no box at all.
        if (message.isEmpty())
            QVERIFY(boxes.messages().isEmpty());
        else
            QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 0, 0), message);
        if (!written.isEmpty())
            QCOMPARE(BackupRows::count(home.file(written), QStringLiteral("BM_XM")), 1);
    }

    void restore()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addItem(dm, QStringLiteral("OLD"));
        // The default folder ends with a slash, but the restore dialog starts at the same folder
        // without one.
        QCOMPARE(Maintenance::defaultBackupFolder(), home.file(QStringLiteral("backup/")));
        QVERIFY(Maintenance(dm).backupTo(home.file(QStringLiteral("backup/old.bak"))));
        dm.db().execute(QStringLiteral("delete from BM_XM"));
        addItem(dm, QStringLiteral("NEW1"));
        addItem(dm, QStringLiteral("NEW2"));

        ScriptedResponder boxes;
        m_answer = QString();
        BackupActions::restore(nullptr, dm);
        // A cancelled restore shows nothing and leaves both new rows.
        QVERIFY(boxes.messages().isEmpty());
        QCOMPARE(items(dm), 2);
        QCOMPARE(m_dialogs.first().filter, QStringLiteral("打开 (*.bak) (*)"));
        QCOMPARE(m_dialogs.first().start, home.file(QStringLiteral("backup")));

        m_answer = home.file(QStringLiteral("backup/old.bak"));
        BackupActions::restore(nullptr, dm);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("成功恢复数据！")});
        QVERIFY(dm.db().exists(QStringLiteral("select 1 from BM_XM where BM='OLD'")));
        // The restored data replace the current rows rather than merging with them: only OLD
        // remains.
        QCOMPARE(items(dm), 1);

        QFile junk(home.file(QStringLiteral("junk.bak")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Bytes that are not a database, so the restore must fail.
        junk.write("not a database, not at all, no");
        junk.close();
        m_answer = junk.fileName();
        boxes.clear();
        BackupActions::restore(nullptr, dm);
        QCOMPARE(boxes.lastText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("恢复失败，请重试!"));
        // The failed restore leaves the single restored row untouched.
        QCOMPARE(items(dm), 1);
    }

    // A restore that the disk cannot hold says the disk is full, as a backup or compact there
    // does, not that the backup could not be copied; the shop's data stay as they were.
    void restoreOnAFullDisk()
    {
        // On the server the database has no local file that could be placed on a small disk.
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        TestHome home;
        TDM_CS &dm = home.dm();
        // 300 rows give the database file enough size for the small filesystem's limit to matter.
        for (int i = 0; i < 300; ++i)
            addItem(dm, QStringLiteral("OLD%1").arg(i));
        QVERIFY(Maintenance(dm).backupTo(home.file(QStringLiteral("old.bak"))));
        addItem(dm, QStringLiteral("NEW"));
        dm.db().close();
        const QString folder = home.file(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        // Sized to the database plus 128 KiB, so the copy fits at first.
        TestFaults::SmallFilesystem small(folder, QFileInfo(home.databasePath()).size() + 128 * 1024);
        if (!small.isMounted())
            QSKIP(qPrintable(small.reason()));
        QVERIFY(QFile::copy(home.databasePath(), folder + QStringLiteral("/data.mdb")));
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        Settings::setValue(Settings::DatabasePath, folder + QStringLiteral("/data.mdb"));
        // The shop's database is reopened from the small filesystem, so the restore's working copy
        // lands there.
        QVERIFY(dm.openMainDatabase());
        // The copy beside the database does not fit.
        {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            // 64 KiB of filler leaves too little room for the restore's copy.
            filler.write(QByteArray(64 * 1024, 'f'));
        }

        ScriptedResponder boxes;
        m_answer = home.file(QStringLiteral("old.bak"));
        BackupActions::restore(nullptr, dm);
        // The failure line is followed by the database's full-disk text.
        QCOMPARE(boxes.lastText(), QStringLiteral("恢复失败，请重试!\n") + Database::fullDiskText());
        // 300 old rows plus NEW are still present, so nothing was restored.
        QCOMPARE(items(dm), 301);
    }

    void compact()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addItem(dm, QStringLiteral("A"));
        ScriptedResponder boxes;
        // Answering 否 ends the action after its single question, which comes preselected on 否.
        boxes.enqueue(Messages::Answer::No);
        BackupActions::compact(nullptr, dm);
        QCOMPARE(boxes.messages().size(), 1);
        const Messages::Message question = boxes.messages().first();
        QCOMPARE(question.text, QStringLiteral("您确信要压缩、修复帐套吗？"));
        QCOMPARE(question.icon, Messages::Icon::Question);
        QCOMPARE(question.preselected, Messages::Answer::No);

        boxes.clear();
        boxes.enqueue(Messages::Answer::Yes);
        BackupActions::compact(nullptr, dm);
        // On the server it says what was done there instead of compacting a file.
        QCOMPARE(boxes.lastText(), TestHome::onServer()
                                       ? QStringLiteral("帐套压缩修复成功！\n") + BackupActions::ServerCompactText
                                       : QStringLiteral("帐套压缩修复成功！"));
        // Compacting keeps the data.
        QCOMPARE(items(dm), 1);
        if (TestHome::onServer())
            return;

        // Held by another program: the reason is shown.
        Database other(QStringLiteral("other"));
        QVERIFY(other.open(home.databasePath()));
        boxes.clear();
        boxes.enqueue(Messages::Answer::Yes);
        BackupActions::compact(nullptr, dm);
        QCOMPARE(boxes.lastText(), QStringLiteral("帐套压缩修复失败，原因：") + Database::busyText());
        QCOMPARE(boxes.messages().last().caption, QStringLiteral("提示："));
        QCOMPARE(boxes.messages().last().icon, Messages::Icon::Warning);
        QCOMPARE(items(dm), 1);
    }
};

QTEST_MAIN(TestBackupActions)
#include "tst_backupactions.moc"
