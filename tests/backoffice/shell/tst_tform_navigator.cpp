#include "backoffice/shell/tform1.h"
#include "backoffice/shell/tform_navigator.h"
#include "backoffice/shell/windows.h"
#include "core/paths.h"
#include "core/ui/menuwindows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>

namespace {

// code is what follows "ShowForm" in a page address; item is the menu id that address must click.
struct Link
{
    const char *code;
    const char *item;
};

// Besides CloseCode, the shipped page's ShowForm links must be exactly these codes, each once;
// shippedPageLinks compares the sorted lists.
const Link Links[] = {
    {"101", "CD_RKD"},   {"102", "CD_THD"},     {"105", "CD_RKDCX"}, {"106", "CD_RKDMXCX"},
    {"107", "CD_THDCX"}, {"108", "CD_THDMXCX"}, {"201", "CD_XSD"},   {"202", "CD_XTD"},
    {"205", "CD_XSDCX"}, {"206", "CD_XSDMXCX"}, {"207", "CD_XTDCX"}, {"208", "CD_XTDMXCX"},
    {"301", "CD_KCMX"},  {"302", "CD_PDD"},     {"305", "CD_PDDCX"}, {"401", "CD_ZTBF"},
    {"402", "CD_ZTHF"},  {"403", "CD_MM"},      {"404", "CD_QXSZ"},  {"501", "CD_GSXX"},
    {"502", "CD_KH"},    {"503", "CD_SPLB"},    {"504", "CD_SP"},
};

QStringList clicked;

// Every item of the table runs a stand-in that records it.
void registerStandIns()
{
    // registerAction rather than registerWindow, so clicking an item runs the recorder and opens
    // no MDI window. id is captured by value for later calls.
    for (const Link &l : Links) {
        const QString id = QLatin1String(l.item);
        MenuWindows::registerAction(id, [id](MainMenuHost &) { clicked << id; });
    }
}

QString shippedPage()
{
    // The source directory is compiled in, so the page is read from the source tree, not from the
    // home folder.
    return QStringLiteral(TALVORO_SOURCE_DIR "/resources/WYDHCK/index.htm");
}

// Copies the shipped page into the home's WYDHCK folder. QVERIFY here only returns from this
// helper on failure, so the calling test carries on.
void installPage(const TestHome &home)
{
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("WYDHCK")));
    QVERIFY(QFile::copy(shippedPage(), home.file(QStringLiteral("WYDHCK/index.htm"))));
}

QAction *button(Tform1 &w, const QString &caption)
{
    for (QAction *a : w.buttonBar()->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

// Returns null when no navigator is open or when the widget under that id is not a
// TFORM_Navigator.
TFORM_Navigator *navigatorOf(const Tform1 &w)
{
    return qobject_cast<TFORM_Navigator *>(w.openWindow(MenuWindows::NavigatorId));
}

// Where the link with that address is drawn in the browser's viewport.
QPoint linkPosition(QTextBrowser *browser, const QString &href)
{
    // Walks every fragment of every block until one carries the anchor href.
    QTextDocument *doc = browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(doc);
            // Adding one places the cursor after the anchor's first character, so its rectangle
            // lies on the link itself.
            cursor.setPosition(fragment.position() + 1);
            return browser->cursorRect(cursor).center();
        }
    }
    // (-1,-1) lies in no viewport rectangle, so a missing link fails the caller's contains check.
    return {-1, -1};
}

// The main window after login with the page installed and the navigator opened by its button.
// A cashier has the menu "业务管理" closed by rights.
struct Desk
{
    // The cashier row sets QX3 to 'null'. A constructor cannot use QVERIFY, so a window that is
    // not exposed only prints a warning.
    explicit Desk(bool cashier = false)
    {
        installPage(home);
        if (cashier)
            home.dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                                  "values ('007', '收银员', '007', '', '', '', 'null', '', 'QX-')"));
        home.loginAs(cashier ? QStringLiteral("007") : QStringLiteral("853"));
        main = std::make_unique<Tform1>(home.dm());
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("main window not exposed");
        button(*main, QStringLiteral("导航窗口"))->trigger();
    }
    // Answers the backup question that closing the main window asks.
    ~Desk()
    {
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        main->close();
    }
    // home is declared before main, so it is built first and destroyed last. The main window is
    // therefore gone before the test home goes away.
    TestHome home;
    std::unique_ptr<Tform1> main;
};

} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerBackOfficeWindows(); }
    void init()
    {
        clicked.clear();
        registerStandIns();
    }
    void cleanup()
    {
        for (const Link &l : Links)
            MenuWindows::unregister(QLatin1String(l.item));
    }

    void codesOpenTheirMenuItems_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("item");
        for (const Link &l : Links)
            QTest::newRow(l.code) << QString::fromLatin1(l.code) << QString::fromLatin1(l.item);
    }
    // Following a code clicks its item once, keeps the page source, and leaves the same navigator
    // instance open.
    void codesOpenTheirMenuItems()
    {
        QFETCH(QString, code);
        QFETCH(QString, item);
        Desk desk;
        TFORM_Navigator *nav = navigatorOf(*desk.main);
        QVERIFY(nav);
        const QUrl page = nav->browser()->source();
        nav->followLink(QUrl(QStringLiteral("ShowForm") + code));
        QCOMPARE(clicked, QStringList{item});
        QCOMPARE(nav->browser()->source(), page);
        QCOMPARE(navigatorOf(*desk.main), nav);
    }

    // Codes that open nothing and addresses that are cancelled: the page stays.
    void otherAddressesOpenNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("code not in the table") << "ShowForm109";
        QTest::newRow("not digits") << "ShowFormabc";
        QTest::newRow("menu link") << "ShowMenu201";
    }
    // A code missing from the table, a code that is not digits and a ShowMenu address all click
    // nothing and show no message. The page stays and the navigator stays open.
    void otherAddressesOpenNothing()
    {
        QFETCH(QString, address);
        Desk desk;
        TFORM_Navigator *nav = navigatorOf(*desk.main);
        const QUrl page = nav->browser()->source();
        ScriptedResponder boxes;
        nav->followLink(QUrl(address));
        QVERIFY(clicked.isEmpty());
        QVERIFY(boxes.messages().isEmpty());
        QCOMPARE(nav->browser()->source(), page);
        QVERIFY(navigatorOf(*desk.main));
    }

    void code900ClosesTheWindow()
    {
        Desk desk;
        // The QPointer becomes null once the navigator is deleted, which QTRY waits for.
        // Afterwards no MDI child is left.
        QPointer<TFORM_Navigator> nav = navigatorOf(*desk.main);
        nav->followLink(QUrl(QStringLiteral("ShowForm900")));
        QTRY_VERIFY(!nav);
        QVERIFY(desk.main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(clicked.isEmpty());
    }

    // An item the user's rights disable opens nothing.
    void disabledItemOpensNothing()
    {
        Desk desk(true);
        QVERIFY(!desk.main->menuAction(QStringLiteral("CD_XSD"))->isEnabled());
        QVERIFY(desk.main->menuAction(QStringLiteral("CD_ZTBF"))->isEnabled());
        navigatorOf(*desk.main)->followLink(QUrl(QStringLiteral("ShowForm201")));
        QVERIFY(clicked.isEmpty());
        navigatorOf(*desk.main)->followLink(QUrl(QStringLiteral("ShowForm401")));
        QCOMPARE(clicked, QStringList{QStringLiteral("CD_ZTBF")});
    }

    // Any other address is followed: a page beside the navigator page opens in the window.
    void otherPageIsFollowed()
    {
        Desk desk;
        QFile other(desk.home.file(QStringLiteral("WYDHCK/help.htm")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<html><body><p>help</p></body></html>");
        other.close();
        TFORM_Navigator *nav = navigatorOf(*desk.main);
        // A relative address resolves beside index.htm and loads into the same browser.
        nav->followLink(QUrl(QStringLiteral("help.htm")));
        QCOMPARE(nav->browser()->source(), QUrl::fromLocalFile(other.fileName()));
        QCOMPARE(nav->browser()->toPlainText(), QStringLiteral("help"));
    }

    // A link to a device, to a file outside the program folder (directly or by a link) or to a
    // page past the limit is refused with a message; the page shown stays.
    void refusedLinks_data()
    {
        QTest::addColumn<QString>("link");    // "@" stands for the program folder, "~" for a folder outside it
        QTest::addColumn<QString>("message"); // the same
        QTest::newRow("device") << "file:///dev/zero" << "导航窗只能打开程序文件夹中的页面：/dev/zero";
        QTest::newRow("device, relative") << "../../../../../../../../../../../dev/zero"
                                          << "导航窗只能打开程序文件夹中的页面：/dev/zero";
        QTest::newRow("file outside") << "file://~/other.htm" << "导航窗只能打开程序文件夹中的页面：~/other.htm";
        QTest::newRow("link to a device") << "zero.htm" << "导航窗只能打开程序文件夹中的页面：@/WYDHCK/zero.htm";
        QTest::newRow("link to a file outside") << "outside.htm"
                                                << "导航窗只能打开程序文件夹中的页面：@/WYDHCK/outside.htm";
        QTest::newRow("page past the limit") << "big.htm" << "文件过大（超过 2048 KB），不能读取：@/WYDHCK/big.htm";
    }
    // zero.htm links to /dev/zero and outside.htm to a file in a temporary folder. big.htm is
    // sparse and one byte past MaxPageBytes, so it costs no disk space.
    void refusedLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        Desk desk;
        QTemporaryDir outside;
        const QString wydhck = desk.home.file(QStringLiteral("WYDHCK"));
        QFile other(QDir(outside.path()).filePath(QStringLiteral("other.htm")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<html><body>other</body></html>");
        other.close();
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QDir(wydhck).filePath(QStringLiteral("zero.htm"))));
        QVERIFY(QFile::link(other.fileName(), QDir(wydhck).filePath(QStringLiteral("outside.htm"))));
        QFile big(QDir(wydhck).filePath(QStringLiteral("big.htm")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(TFORM_Navigator::MaxPageBytes + 1)); // sparse
        big.close();
        // canonicalFilePath resolves any symlinks in the home path, so the expected text uses the
        // resolved path that the messages report.
        const QString home = QFileInfo(desk.home.path()).canonicalFilePath();
        auto place = [&](QString text) {
            return text.replace(QLatin1Char('@'), home).replace(QLatin1Char('~'), outside.path());
        };
        TFORM_Navigator *nav = navigatorOf(*desk.main);
        const QUrl page = nav->browser()->source();
        const QString shown = nav->browser()->toPlainText();
        // The current page must have text, so the later comparison proves it was left untouched.
        QVERIFY(!shown.isEmpty());
        ScriptedResponder boxes;
        nav->followLink(QUrl(place(link)));
        QCOMPARE(boxes.texts(), QStringList{place(message)});
        QCOMPARE(nav->browser()->source(), page);
        QCOMPARE(nav->browser()->toPlainText(), shown);
    }

    // A page whose pictures are a device or lie outside shows without them, at once; a page
    // past the limit is refused when the window opens.
    void pagesReadWithALimit()
    {
        TestHome home;
        installPage(home);
        QFile page(home.file(QStringLiteral("WYDHCK/index.htm")));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The pictures and the stylesheet point at devices. The text must still show at once, with
        // no message.
        page.write("<html><body><p>首页</p><img src=\"file:///dev/zero\"><img src=\"/dev/urandom\">"
                   "<link rel=\"stylesheet\" href=\"/dev/zero\"></body></html>");
        page.close();
        home.loginAs(QStringLiteral("853"));
        {
            ScriptedResponder boxes;
            Tform1 main(home.dm());
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            button(main, QStringLiteral("导航窗口"))->trigger();
            QVERIFY(navigatorOf(main));
            QVERIFY(navigatorOf(main)->browser()->toPlainText().startsWith(QStringLiteral("首页")));
            // Waiting lets queued work run, so a message raised late would still be caught.
            QTest::qWait(50);
            QVERIFY(boxes.messages().isEmpty());
            boxes.enqueue(Messages::Answer::No);
            main.close();
        }
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second half makes the page itself one byte past MaxPageBytes. Opening the navigator
        // then shows one message naming the resolved WYDHCK\index.htm path and leaves the document
        // empty.
        QVERIFY(page.resize(TFORM_Navigator::MaxPageBytes + 1));
        page.close();
        ScriptedResponder boxes;
        Tform1 main(home.dm());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        button(main, QStringLiteral("导航窗口"))->trigger();
        QVERIFY(navigatorOf(main));
        QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("文件过大（超过 2048 KB），不能读取：%1")
                                                    .arg(Paths::resolve(QStringLiteral("WYDHCK\\index.htm")))});
        QVERIFY(navigatorOf(main)->browser()->document()->isEmpty());
        boxes.enqueue(Messages::Answer::No);
        main.close();
    }

    // The page we ship: a click on its link opens the item, and its links are the table's codes.
    void shippedPageLinks()
    {
        Desk desk;
        TFORM_Navigator *nav = navigatorOf(*desk.main);
        QTextBrowser *browser = nav->browser();
        QVERIFY(!browser->document()->isEmpty());
        const QPoint at = linkPosition(browser, QStringLiteral("ShowForm201"));
        QVERIFY(browser->viewport()->rect().contains(at));
        // A real mouse click on the drawn link goes through the browser's own anchor handling, not
        // through followLink.
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked, QStringList{QStringLiteral("CD_XSD")});

        QFile file(shippedPage());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QStringList codes;
        // Only links of exactly three digits are collected. A duplicate link in the page would
        // make the sorted lists differ.
        for (const auto &m : QRegularExpression(QStringLiteral("href=\"ShowForm(\\d{3})\"")).globalMatch(html))
            codes << m.captured(1);
        QStringList expected{TFORM_Navigator::CloseCode};
        for (const Link &l : Links)
            expected << QString::fromLatin1(l.code);
        codes.sort();
        expected.sort();
        QCOMPARE(codes, expected);
    }

    // Opened by the login's timer, placed top-left in its own size, captioned with the product.
    void opensAfterLogin()
    {
        TestHome home;
        installPage(home);
        home.loginAs(QStringLiteral("853"));
        Tform1 main(home.dm());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(!navigatorOf(main));
        // The navigator is not open until the timer is started; QTRY then waits for it to appear.
        main.startNavigatorTimer();
        QTRY_VERIFY(navigatorOf(main));
        TFORM_Navigator *nav = navigatorOf(main);
        QCOMPARE(nav->windowTitle(), QStringLiteral("Corvane超市管理系统(专业版) v15.0615"));
        QCOMPARE(nav->toolTip(), QStringLiteral("导航窗"));
        auto *sub = qobject_cast<QMdiSubWindow *>(nav->parentWidget());
        // The frame sits at (0,0) with size 702x495 and has neither a minimize nor a maximize
        // button.
        QTRY_COMPARE(sub->geometry(), QRect(0, 0, 702, 495));
        QVERIFY(!(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // The timer opens it once; the button shows the same window again.
        QTest::qWait(300);
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        button(main, QStringLiteral("导航窗口"))->trigger();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        main.close();
    }

    void missingPageLeavesTheWindowEmpty()
    {
        // No page is installed, so the navigator opens with an empty document and shows no
        // message.
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        ScriptedResponder boxes;
        Tform1 main(home.dm());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        button(main, QStringLiteral("导航窗口"))->trigger();
        QVERIFY(navigatorOf(main));
        QVERIFY(navigatorOf(main)->browser()->document()->isEmpty());
        QVERIFY(boxes.messages().isEmpty());
        boxes.enqueue(Messages::Answer::No);
        main.close();
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_tform_navigator.moc"
