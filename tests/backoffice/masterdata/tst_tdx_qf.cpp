/*
 * Exercises TDX_QF, the bulk SMS window, against a GatewayStandIn HTTP server that replies with
 * scripted answers in order and records each request. init writes the server's address into
 * Default.ini and seeds three members, one with a quote and one with a percent sign in the name.
 * Member 0002 has a ten-digit phone. The clock is fixed for the birthday filter. The tests cover
 * opening from the menu, the initial state, filtering, turning ticks into numbers, the character
 * counter, send outcomes and their request bodies, the balance and password calls, saving the
 * account, and closing mid-call. cleanup removes the input and file hooks before the server and
 * home are destroyed.
 */
#include "backoffice/masterdata/tdx_qf.h"
#include "backoffice/shell/tform1.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/gridmodel.h"
#include "core/inifile.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/inputboxes.h"
#include "rules/sms/smsmemberlist.h"
#include "tests/support/gatewaystandin.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using Answer = GatewayStandIn::Answer;

namespace {

// Maps each visible row through the proxy to its source row and reads BM there, giving codes in
// displayed order.
QStringList shownCodes(const TDX_QF &w)
{
    QStringList codes;
    const DataGridModel *view = w.grid()->gridModel();
    for (int r = 0; r < view->rowCount(); ++r)
        codes << w.members().value(view->mapToSource(view->index(r, 0)).row(), QStringLiteral("BM")).toString();
    return codes;
}

// Returns the value of one field from a form-encoded body. "<missing>" makes an absent field fail
// the comparison visibly.
QByteArray field(const QByteArray &body, const QByteArray &name)
{
    for (const QByteArray &pair : body.split('&'))
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    return "<missing>";
}

} // namespace

class TestTDX_QF : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<GatewayStandIn> m_server;
    Database &db() { return m_home->dm().db(); }
    QString ini() const { return m_home->file(QStringLiteral("Default.ini")); }

    // Fails with the caption if the button is absent or disabled, rather than clicking nothing.
    void click(TDX_QF &w, const QString &caption)
    {
        QPushButton *b = w.button(caption);
        QVERIFY2(b, qPrintable(caption));
        QVERIFY2(b->isEnabled(), qPrintable(caption));
        b->click();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_server = std::make_unique<GatewayStandIn>();
        IniFile::write(ini(), QStringLiteral("dxqf"), QStringLiteral("Gateway"), m_server->address());
        const QString insert = QStringLiteral("insert into BM_KH (BM, MC, JP, DH, SR, QF) values (?, ?, ?, ?, ?, ?)");
        // QF holds each member's stored tick; 0002 and 0003 have it set.
        db().execute(insert, {"0001", "张三", "ZS", "13800000001", "1980-06-11 00:00:00", 0});
        db().execute(insert, {"0002", "李四'店", "LSD", "1380000002", "1981-01-05 00:00:00", 1});
        db().execute(insert, {"0003", "50%折会员", "ZHY", "13900000003", "1982-06-10 00:00:00", 1});
        Clock::set(QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    }
    void cleanup()
    {
        Clock::set(QDateTime());
        InputBoxes::setHandler({});
        FileDialogs::setHandler({});
        m_server.reset();
        m_home.reset();
    }

    void opensFromTheMenuAtTheTopLeft()
    {
        m_home->loginAs(QStringLiteral("853"));
        Tform1 main(m_home->dm());
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.SetupQX();
        QVERIFY(main.clickMenuItem(QStringLiteral("CD_DXQF")));
        QWidget *opened = main.openWindow(QStringLiteral("CD_DXQF"));
        QVERIFY(qobject_cast<TDX_QF *>(opened));
        QCOMPARE(opened->windowTitle(), QStringLiteral("短信群发"));
        auto *sub = qobject_cast<QMdiSubWindow *>(opened->parentWidget());
        QVERIFY(sub);
        // The subwindow sits at the top-left and fills the MDI viewport less four pixels each way.
        QCOMPARE(sub->pos(), QPoint(0, 0));
        QCOMPARE(sub->size(), main.mdiArea()->viewport()->size() - QSize(4, 4));
        // The guard reads null once closing has deleted the form, showing the close really
        // destroyed it.
        QPointer<QWidget> guard(opened);
        sub->close();
        QTRY_VERIFY(!guard);
        // The tool button opens it too.
        QAction *toolButton = nullptr;
        for (QAction *a : main.buttonBar()->actions())
            if (a->text() == QStringLiteral("短信群发"))
                toolButton = a;
        QVERIFY(toolButton);
        toolButton->trigger();
        QVERIFY(qobject_cast<TDX_QF *>(main.openWindow(QStringLiteral("CD_DXQF"))));
        main.openWindow(QStringLiteral("CD_DXQF"))->parentWidget()->close();
        QTRY_VERIFY(!main.openWindow(QStringLiteral("CD_DXQF")));
    }

    void opensWithoutTicksAndTheAccount()
    {
        // A stored masked password is written first; the password box is then expected to show it
        // unmasked.
        IniFile::write(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk"), QStringLiteral("4BE2"));
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0002", "0003"})); // no walk-in customer
        for (int r = 0; r < w.members().rowCount(); ++r)
            QVERIFY(!w.members().ticked(r));
        QCOMPARE(w.userBox()->text(), QStringLiteral("qelvun"));
        QCOMPARE(w.passwordBox()->text(), QStringLiteral("q3"));
        QCOMPARE(w.passwordBox()->echoMode(), QLineEdit::Password);
        QCOMPARE(w.daysBox()->text(), QStringLiteral("1"));
        QCOMPARE(w.counterLabel()->text(),
                 QStringLiteral("您已输入了4个字符。分为1条发送（70字符/条）字数会加“公司名称”")); // "本店【】"
        QVERIFY(boxes.texts().isEmpty());
    }

    // Typed text is matched as it stands: quotes and "%" are plain characters.
    void filterMatchesLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("quote") << "'" << QStringList{"0002"};
        QTest::newRow("percent") << "%" << QStringList{"0003"};
        // "zs" matches the pinyin code ZS, so case is ignored.
        QTest::newRow("pinyin, any case") << "zs" << QStringList{"0001"};
        QTest::newRow("phone part") << "139" << QStringList{"0003"};
        // As a LIKE pattern "1_8" would match the 138 numbers; matched literally it finds nothing.
        QTest::newRow("like pattern is not a pattern") << "1_8" << QStringList{};
        QTest::newRow("empty: all") << "" << QStringList{"0001", "0002", "0003"};
    }
    void filterMatchesLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        w.filterBox()->setText(text);
        QCOMPARE(shownCodes(w), codes);
        QVERIFY(boxes.texts().isEmpty());
    }

    void birthdayFilterChecksTheDays()
    {
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        w.daysBox()->setText(QStringLiteral("0"));
        // 0 is outside 1 to 180, so the message appears and the box returns to 1.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("输入天数有误！\n请输入1至180之间的整数！")});
        QCOMPARE(w.daysBox()->text(), QStringLiteral("1"));
        w.daysBox()->setText(QStringLiteral("2"));
        w.birthdayBox()->click();
        // With two days, the birthdays of 0001 and 0003 fall within range and 0002's does not.
        QCOMPARE(shownCodes(w), (QStringList{"0001", "0003"}));
        QVERIFY(w.members().ticked(1)); // the stored tick shows
        // The day count is kept in the ini key ts.
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("ts")), QStringLiteral("2"));
        w.birthdayBox()->click(); // cleared: every row in table order, the walk-in customer too
        QCOMPARE(shownCodes(w), (QStringList{"999", "0001", "0002", "0003"}));
    }

    void ticksToNumbers()
    {
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        click(w, QStringLiteral("全选"));
        click(w, QStringLiteral("添加电话到[接收短信号码列表]中"));
        // Last row first; the ten-character number is not taken.
        QCOMPARE(w.recipientsBox()->toPlainText(), QStringLiteral("13900000003\n13800000001"));
        w.numberBox()->setText(QStringLiteral("13900000003"));
        click(w, QStringLiteral("添加"));
        // Removing duplicates drops the 13900000003 added by hand, leaving the two original lines.
        click(w, QStringLiteral("删除重复"));
        QCOMPARE(w.recipientsBox()->toPlainText(), QStringLiteral("13900000003\n13800000001"));
        // The cursor is placed on the second line so that 删除 removes that line.
        QTextCursor c(w.recipientsBox()->document()->findBlockByNumber(1));
        w.recipientsBox()->setTextCursor(c);
        click(w, QStringLiteral("删除"));
        QCOMPARE(w.recipientsBox()->toPlainText(), QStringLiteral("13900000003"));
        click(w, QStringLiteral("全撤"));
        QVERIFY(!w.members().ticked(0));
        click(w, QStringLiteral("清空"));
        QCOMPARE(w.recipientsBox()->toPlainText(), QString());

        const QString file = m_home->file(QStringLiteral("numbers.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Leading spaces are trimmed and the blank CRLF lines dropped, leaving two numbers.
        f.write("\r\n 13700000001\r\n13700000002\r\n\r\n");
        f.close();
        QString title;
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &t, const QString &, const QString &) {
            title = t;
            return file;
        });
        click(w, QStringLiteral("导入号码"));
        QCOMPARE(title, QStringLiteral("载入纯号码文件(注意, 系统不进行重号检查)"));
        QCOMPARE(w.recipientsBox()->toPlainText(), QStringLiteral("13700000001\n13700000002"));
        QCOMPARE(boxes.lastText(), QStringLiteral("本次共导入2个手机号码"));
    }

    void counterFollowsTheMessage()
    {
        IniFile::write(ini(), QStringLiteral("dxqf"), QStringLiteral("GSMM"), QStringLiteral("abc"));
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        // The signature abc plus its two bracket characters makes 5 with an empty message.
        QCOMPARE(w.counterLabel()->text(), QStringLiteral("您已输入了5个字符。分为1条发送（70字符/条）字数会加“公司名称”"));
        // 66 characters plus the 5 for the signature give 71, past 70, so the text goes as 2
        // parts.
        w.messageBox()->setPlainText(QString(66, QLatin1Char('x')));
        QVERIFY(w.counterLabel()->text().startsWith(QStringLiteral("您已输入了71个字符。分为2条")));
        QVERIFY(boxes.texts().isEmpty());
        // 296 characters plus the signature reach the limit: the warning shows, and the text is
        // kept whole.
        w.messageBox()->setPlainText(QString(296, QLatin1Char('x')));
        QCOMPARE(boxes.lastText(), QStringLiteral("字数达到上限不能接着输入。。。。"));
        QCOMPARE(w.messageBox()->toPlainText().size(), 296); // nothing cut
    }

    void sendOutcomes_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("shown");
        // The first answer belongs to the keyword check, where empty means no forbidden words. The
        // second is the send reply.
        QTest::newRow("sent") << QList<Answer>{Answer::text(""), Answer::text("State:1")} << 2 << "发送成功！";
        QTest::newRow("refused by the gateway")
            << QList<Answer>{Answer::text(""), Answer::text("State:-4")} << 2 << "发送失败！短信网关的答复：State:-4";
        // "-3" from the keyword check is read as an account error, so no send request follows.
        QTest::newRow("account error") << QList<Answer>{Answer::text("-3")} << 1 << "用户名或密码出错！";
        QTest::newRow("forbidden words") << QList<Answer>{Answer::text(QStringLiteral("赌博").toUtf8())} << 1
                                         << "您发送的以下内容不合法，请检查并删除：赌博";
        QTest::newRow("gateway fails") << QList<Answer>{Answer{500, "down", {}, 0, false, false}} << 1 << "连接短信网关出错";
        // A reply past any of the gateway's is refused unread; a long one within the limit
        // is shown cut, never as a box of tens of thousands of characters.
        QTest::newRow("reply past the limit")
            << QList<Answer>{Answer::text(QByteArray(SmsGateway::MaxReplyBytes + 1, 'x'))} << 1
            << "短信网关的答复超过 64 KB，本次操作未完成。";
        // "State:-4" is 8 bytes, so the whole reply is exactly MaxReplyBytes and is accepted. The
        // message is then cut to MaxTextCharacters with an ellipsis added.
        QTest::newRow("long refusal")
            << QList<Answer>{Answer::text(""), Answer::text("State:-4" + QByteArray(SmsGateway::MaxReplyBytes - 8, 'x'))}
            << 2 << "发送失败！短信网关的答复：State:-4xxxxx";
    }
    void sendOutcomes()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(int, requests);
        QFETCH(QString, shown);
        m_server->script(answers);
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        w.messageBox()->setPlainText(QStringLiteral("Hi 周末"));
        w.recipientsBox()->setPlainText(QStringLiteral("13800000001\n\n13900000003"));
        w.signatureBox()->setText(QStringLiteral("好店"));
        click(w, QStringLiteral("发  送"));
        QTRY_COMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.lastText().startsWith(shown), qPrintable(boxes.lastText().left(200)));
        QVERIFY(boxes.lastText().size() <= Messages::MaxTextCharacters + 1);
        if (boxes.lastText().size() > Messages::MaxTextCharacters)
            QVERIFY(boxes.lastText().endsWith(QStringLiteral("x…")));
        QCOMPARE(m_server->requests().size(), requests);
        const GatewayStandIn::Request &check = m_server->requests().first();
        QCOMPARE(check.target, QByteArray("/service.asmx/CheckKeywordsStr"));
        // The keyword check carries the message with "Hi" lowercased and UTF-8 percent-encoded.
        QCOMPARE(check.body, QByteArray("Id=9571&Name=qelvun&Psw=88&Keywords=hi+%E5%91%A8%E6%9C%AB&"));
        if (requests == 2) {
            const QByteArray body = m_server->requests().at(1).body;
            QCOMPARE(field(body, "Message"), QByteArray("hi+%E5%91%A8%E6%9C%AB%E3%80%90%E5%A5%BD%E5%BA%97%E3%80%91"));
            // The empty middle line of the recipients box stays as an empty entry in the phone
            // list.
            QCOMPARE(field(body, "Phone"), QByteArray("13800000001%2C%2C13900000003"));
            QCOMPARE(field(body, "Timestamp"), QByteArray("0"));
        }
        // The check waits for the call to finish before expecting the send button enabled again.
        QTRY_VERIFY(!w.callRunning());
        QVERIFY(w.button(QStringLiteral("发  送"))->isEnabled());
    }

    void balanceCheckAndPassword()
    {
        // The four answers are used in order: balance, content check, first password change,
        // second password change.
        m_server->script({Answer::text(",Balance:1234,Sended:56,Totaled:1290"), Answer::text("-3"), Answer::text("0"),
                          Answer::text("1")});
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        click(w, QStringLiteral("余额查询"));
        QTRY_COMPARE(boxes.lastText(), QStringLiteral("总短信条数：1290   已发送条数：56    剩余可用条数：1234"));
        click(w, QStringLiteral("内容检查")); // "-3" here is shown as forbidden content
        QTRY_COMPARE(boxes.lastText(), QStringLiteral("您发送的以下内容不合法：-3"));

        QStringList answers{"old1", "new1", "old1", "new2"};
        // Each prompt takes the next listed answer, and only prompts with the caption 输入窗口 count
        // as confirmed.
        InputBoxes::setHandler([&](const QString &caption, const QString &, const QString &, bool *ok) {
            *ok = caption == QStringLiteral("输入窗口");
            return answers.takeFirst();
        });
        click(w, QStringLiteral("修改密码"));
        // The first change gets "0" from the gateway and is reported as a failure; the ini's
        // masked password is checked afterwards.
        QTRY_COMPARE(boxes.lastText(), QStringLiteral("修改失败，请检查旧密码是否输入正确！"));
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk")), QStringLiteral("02E9"));
        QTRY_VERIFY(!w.callRunning());
        click(w, QStringLiteral("修改密码"));
        QTRY_COMPARE(boxes.lastText(), QStringLiteral("修改成功,新密码为：new2\n请退出短信群发界面重新进入！"));
        QCOMPARE(m_server->requests().last().body, QByteArray("Id=9571&Name=qelvun&OldPsw=old1&NewPsw=new2&"));
        QCOMPARE(IniFile::read(ini(), QStringLiteral("dxqf"), QStringLiteral("PwdMsk")), QStringLiteral("54B42B4C"));
        // The password box keeps the old password until the window is opened again.
        QCOMPARE(w.passwordBox()->text(), QStringLiteral("88")); // in use until opened again

        // An empty new password is refused before any request is made; the short wait confirms
        // none was sent.
        answers = {"x", ""};
        const int sent = m_server->requests().size();
        click(w, QStringLiteral("修改密码"));
        QCOMPARE(boxes.lastText(), QStringLiteral("新密码不能为空！"));
        QTest::qWait(50);
        QCOMPARE(m_server->requests().size(), sent);
    }

    void saveWritesTheAccount()
    {
        ScriptedResponder boxes;
        TDX_QF w(m_home->dm());
        w.userBox()->setText(QStringLiteral("shop7"));
        w.passwordBox()->setText(QStringLiteral("pw"));
        w.signatureBox()->setText(QStringLiteral("好又多"));
        click(w, QStringLiteral("保 存"));
        QCOMPARE(boxes.lastText(), QStringLiteral("保存成功！请退出短信群发界面重新进入！"));
        IniFile file(ini());
        QCOMPARE(file.value(QStringLiteral("dxqf"), QStringLiteral("UserNameEdt")), QStringLiteral("shop7"));
        // The password is stored only in masked form under PwdMsk, beside the user name and
        // signature.
        QCOMPARE(file.value(QStringLiteral("dxqf"), QStringLiteral("PwdMsk")), QStringLiteral("4AA6"));
        QCOMPARE(file.value(QStringLiteral("dxqf"), QStringLiteral("GSMM")), QStringLiteral("好又多"));
    }

    // A slow gateway keeps the window painting with its buttons off; closing it drops the call.
    void closingDuringASlowReply()
    {
        // The answer is delayed 1500 ms, so the call is still running while the window is checked
        // and closed.
        m_server->add(Answer{200, ",Balance:1,Sended:2,Totaled:3", {}, 1500, false, false});
        ScriptedResponder boxes;
        auto *w = new TDX_QF(m_home->dm());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QPointer<TDX_QF> guard(w);
        click(*w, QStringLiteral("余额查询"));
        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(w->callRunning());
        QVERIFY(!w->button(QStringLiteral("发  送"))->isEnabled());
        // Only exit stays enabled during a call, so the window can still be closed.
        QVERIFY(w->button(QStringLiteral("退出"))->isEnabled());
        QCOMPARE(w->cursor().shape(), Qt::BusyCursor);
        w->grab(); // still paints
        w->button(QStringLiteral("退出"))->click();
        QTRY_VERIFY(!guard);
        // Closing the window makes the client drop its connection, which the server counts.
        QTRY_COMPARE(m_server->closedByClient(), 1);
        // Waiting past the delay shows that no reply box ever appears for the dropped call.
        QTest::qWait(1700);
        QVERIFY(boxes.texts().isEmpty());
    }
};

QTEST_MAIN(TestTDX_QF)
#include "tst_tdx_qf.moc"
