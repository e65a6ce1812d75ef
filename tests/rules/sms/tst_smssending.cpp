/*
 * Qt tests for SmsSending's text helpers (message counting and signing, gateway encoding, hex
 * scrambling, phone-number lists, gateway reply texts), for its account kept in the dxqf section
 * of an ini file, and for SmsMemberList's three ways of loading customers from BM_KH. init builds
 * a fresh TestHome before every test and cleanup destroys it, so ini and database writes made by
 * one test never reach the next. The account tests read and write the same Default.ini that ini()
 * names. They check both what loadAccount returns and what it leaves in the file.
 */
#include "core/database.h"
#include "core/inifile.h"
#include "rules/sms/smsmemberlist.h"
#include "rules/sms/smssending.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QTest>

class TestSmsSending : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Path of the ini file inside the current TestHome. It dereferences m_home, so it is only
    // valid between init and cleanup.
    QString ini() const { return m_home->file(QStringLiteral("Default.ini")); }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void counter_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("parts");
        // The counted length is message plus signature plus two, matching the two brackets
        // signedMessage adds: "" with "abc" gives 0 + 3 + 2 = 5.
        QTest::newRow("empty message, three letters signed") << "" << "abc" << 5 << 1;
        // Parts hold 70 characters: 66 + 2 + 2 = 70 fits in one part, while 67 + 2 + 2 = 71 needs
        // a second.
        QTest::newRow("70 counted: one part") << QString(66, QLatin1Char('x')) << "ab" << 70 << 1;
        QTest::newRow("71 counted: two parts") << QString(67, QLatin1Char('x')) << "ab" << 71 << 2;
        // Six message characters, two signature characters and two brackets give 10, so each
        // Chinese character counts as one here despite the row name.
        QTest::newRow("chinese two bytes each") << "你好，明天见" << "小店" << 10 << 1;
        // "a\r\nb\tc" has three counted characters once CR, LF and tab are dropped, and the
        // brackets still add two with an empty signature.
        QTest::newRow("line breaks and tabs not counted") << "a\r\nb\tc" << "" << 5 << 1;
        // 299 + 2 = 301 is past the limit overLimit checks, and it needs ceil(301 / 70) = 5 parts.
        QTest::newRow("above 300") << QString(299, QLatin1Char('y')) << "" << 301 << 5;
    }
    void counter()
    {
        QFETCH(QString, message);
        QFETCH(QString, signature);
        QFETCH(int, characters);
        QFETCH(int, parts);
        const SmsSending::Count c = SmsSending::count(message, signature);
        QCOMPARE(c.characters, characters);
        QCOMPARE(c.parts, parts);
        // overLimit must be true exactly when more than 300 characters are counted.
        QCOMPARE(c.overLimit(), characters > 300);
        QCOMPARE(SmsSending::counterText(c),
                 QStringLiteral("您已输入了%1个字符。分为%2条发送（70字符/条）字数会加“公司名称”").arg(characters).arg(parts));
    }

    void gatewayText()
    {
        // Only the Latin letters are lower-cased. The Chinese character passes unchanged before
        // UTF-8 encoding.
        QCOMPARE(SmsSending::encodeForGateway(QStringLiteral("Hello ABC 店Z")), QStringLiteral("hello abc 店z").toUtf8());
        // The signature is appended inside 【】, and these are the two characters count adds on top
        // of message and signature.
        QCOMPARE(SmsSending::signedMessage(QStringLiteral("hi"), QStringLiteral("本店")), QStringLiteral("hi【本店】"));
    }

    void scrambling_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        // The nine-character row checks that scrambling keeps going beyond the eighth character.
        QTest::newRow("default") << "88" << "02E9";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("past the key's eight bytes") << "123456789" << "0BE36F4A3C82C55003";
    }
    void scrambling()
    {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        QCOMPARE(SmsSending::scrambleToHex(plain), scrambled);
        // Each plain character scrambles to exactly two hex digits.
        QCOMPARE(SmsSending::scrambleToHex(plain).size(), plain.size() * 2);
        QCOMPARE(SmsSending::unscrambleHex(scrambled), plain);
        // Unscrambling accepts lower-case hex as well as the upper-case form scrambleToHex
        // produces.
        QCOMPARE(SmsSending::unscrambleHex(scrambled.toLower()), plain);
    }
    void unscramblingOddOrBadText()
    {
        QCOMPARE(SmsSending::unscrambleHex(QStringLiteral("02E9F")), QStringLiteral("88")); // odd digit ignored
        // Any non-hex character, a space included, makes the whole result empty rather than a
        // partial decode.
        QCOMPARE(SmsSending::unscrambleHex(QStringLiteral("zz12")), QString());
        QCOMPARE(SmsSending::unscrambleHex(QStringLiteral("0 E9")), QString());
    }

    void numbers()
    {
        // The first occurrence of each number stays, in input order. The empty string is
        // deduplicated like any other entry.
        QCOMPARE(SmsSending::removeDuplicates({"138", "139", "138", "", "139", "", "137"}),
                 (QStringList{"138", "139", "", "137"}));
        // Numbers are taken one per line, with surrounding whitespace trimmed and blank lines
        // dropped; both CRLF and LF line ends are accepted.
        QCOMPARE(SmsSending::importedNumbers(QStringLiteral("  \r\n13800000000\r\n13900000000\n\n ")),
                 (QStringList{"13800000000", "13900000000"}));
        QCOMPARE(SmsSending::importedNumbers(QStringLiteral(" \n ")), QStringList());
        // Empty entries are kept, so they show up as adjacent commas.
        QCOMPARE(SmsSending::joinPhones({"138", "", "139"}), QStringLiteral("138,,139"));
        // The 11-character number starting with 1 is accepted. The ten-character one and the one
        // starting with 2 are refused.
        QVERIFY(SmsSending::takesPhone(QStringLiteral("13800000000")));
        QVERIFY(!SmsSending::takesPhone(QStringLiteral("1380000000")));  // ten characters
        QVERIFY(!SmsSending::takesPhone(QStringLiteral("23800000000")));
    }

    void replyTexts()
    {
        // An empty send-check reply means no refusal. A reply containing "-3" gives the
        // credentials error, and another reply is decoded as UTF-8 and quoted as forbidden
        // content.
        QCOMPARE(SmsSending::sendCheckRefusal(""), QString());
        QCOMPARE(SmsSending::sendCheckRefusal("x-3y"), QStringLiteral("用户名或密码出错！"));
        QCOMPARE(SmsSending::sendCheckRefusal(QStringLiteral("赌博").toUtf8()),
                 QStringLiteral("您发送的以下内容不合法，请检查并删除：赌博"));
        // The content check shows "-3" as forbidden content.
        QCOMPARE(SmsSending::contentCheckText("x-3y"), QStringLiteral("您发送的以下内容不合法：x-3y"));
        QCOMPARE(SmsSending::contentCheckText(""), QStringLiteral("内容合法，可以发送"));
        // "State:1,Id:5" counts as sent. "State:-2" is a failure whose text quotes the gateway
        // reply verbatim.
        QCOMPARE(SmsSending::sendResultText("State:1,Id:5"), QStringLiteral("发送成功！"));
        QCOMPARE(SmsSending::sendResultText("State:-2"), QStringLiteral("发送失败！短信网关的答复：State:-2"));
        // The three reply fields arrive in the order remaining, sent, total, and they are shown as
        // total, sent, remaining.
        QCOMPARE(SmsSending::balanceText({"1234", "56", "1290"}),
                 QStringLiteral("总短信条数：1290   已发送条数：56    剩余可用条数：1234"));
    }

    void accountDefaultsAreWrittenBack()
    {
        // A blank user name makes loadAccount fall back to its defaults for every field.
        IniFile::write(ini(), QStringLiteral("dxqf"), QStringLiteral("UserNameEdt"), QString());
        const SmsSending::Account a = SmsSending::loadAccount();
        QCOMPARE(a.user, QStringLiteral("qelvun"));
        QCOMPARE(a.password, QStringLiteral("88"));
        QCOMPARE(a.signature, SmsSending::DefaultSignature);
        QCOMPARE(a.birthdayDays, QStringLiteral("1"));
        // The defaults are written back. The password is stored scrambled in PwdMsk, as the hex
        // the scrambling test expects for it.
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("UserNameEdt")), QStringLiteral("qelvun"));
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk")), QStringLiteral("02E9"));
        // Loading the defaults never writes GSMM.
        QVERIFY(!IniFile(ini()).contains(QStringLiteral("dxqf"), QStringLiteral("GSMM")));
    }
    void accountSavedAndRead()
    {
        QVERIFY(SmsSending::saveAccount(QStringLiteral("shop1"), QStringLiteral("s3cret"), QStringLiteral("好又多")));
        // The stored password is the scrambled hex, not the plain text.
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk")), SmsSending::scrambleToHex("s3cret"));
        const SmsSending::Account a = SmsSending::loadAccount();
        QCOMPARE(a.user, QStringLiteral("shop1"));
        QCOMPARE(a.password, QStringLiteral("s3cret"));
        QCOMPARE(a.signature, QStringLiteral("好又多"));
        // PwdMsk text that is not hex loads as an empty password instead of failing.
        IniFile::write(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk"), QStringLiteral("not hex"));
        QCOMPARE(SmsSending::loadAccount().password, QString());
    }

    void memberLists()
    {
        Database &db = m_home->dm().db();
        // Code 999 is the walk-in customer. Its stored tick QF is set so the later loads can show
        // it ticked.
        db.execute(QStringLiteral("update BM_KH set QF=1 where BM='999'"));
        const QString insert = QStringLiteral("insert into BM_KH (BM, MC, DH, SR, QF) values (?, ?, ?, ?, ?)");
        // Rows are inserted out of code order and with different stored ticks, so the sorting and
        // the tick handling are both visible.
        db.execute(insert, {"0002", "乙", "13900000002", "1990-06-11", 1});
        db.execute(insert, {"0001", "甲", "13900000001", "1985-03-02", 0});
        SmsMemberList list;
        // The tester checks the model's signals and indexes for consistency on every reload below.
        QAbstractItemModelTester tester(&list);
        list.loadForOpening(db);
        QCOMPARE(list.rowCount(), 2); // the walk-in customer is left out, codes in order
        QCOMPARE(list.value(0, "BM").toString(), QStringLiteral("0001"));
        QVERIFY(!list.ticked(1)); // ticks start cleared
        list.setTicked(0, true);
        QVERIFY(list.ticked(0));
        QCOMPARE(db.scalar(QStringLiteral("select QF from BM_KH where BM='0001'")).toInt(), 0); // never written

        // With 2026-06-10 and a window of 2 days, only the 06-11 birthday qualifies; the 03-02 one
        // does not.
        list.loadBirthdays(db, QDate(2026, 6, 10), 2);
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.value(0, "BM").toString(), QStringLiteral("0002"));
        QVERIFY(list.ticked(0)); // the stored tick

        list.loadAll(db);
        QCOMPARE(list.rowCount(), 3); // the walk-in customer too, in table order
        QCOMPARE(list.value(0, "BM").toString(), QStringLiteral("999"));
        QCOMPARE(list.value(2, "BM").toString(), QStringLiteral("0001"));
        // The walk-in customer's stored QF of 1 shows as its tick.
        QVERIFY(list.ticked(0));
    }
};

QTEST_GUILESS_MAIN(TestSmsSending)
#include "tst_smssending.moc"
