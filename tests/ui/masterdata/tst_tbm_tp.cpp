/*
 * Tests the goods picture preview window TBM_TP against a fresh TestHome for each test. init seeds
 * goods 0101 with a generated 60x40 picture path and goods 0102 with none. cleanup resets the file
 * dialog handler and the globals BM_TP, PreviewGoodsCode and PictureCaller, so no window or caller
 * carries over to the next test. Tests open the window through TBM_TP::create or previewGoods,
 * press its buttons in creation order, and read the TP column back to see what closing stored.
 */
#include "core/database.h"
#include "core/runvalues.h"
#include "core/ui/filedialogs.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/masterdata/tbm_tp.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saves a solid-colour RGB32 image of the given size in the directory and returns its full path,
// so tests can compare stored paths with it and check pictureSize against the size written.
QString picture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    const QString file = dir.filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(file);
    return file;
}

} // namespace

class TestTBM_TP : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Lives as long as the test object, so picture files outlive each test's TestHome; asking
    // again for the same name overwrites the file.
    QTemporaryDir m_pictures;
    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }
    // A null TP reads back as an empty string through toString.
    QString tp(const char *code)
    {
        return db().scalar(QStringLiteral("select TP from BM_SP where BM=?"), {QLatin1String(code)}).toString();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The placeholder binds 0101's picture path; 0102's null TP makes previewing it start with
        // an empty picture area.
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB, TP) values ('0101', '面包', '01', ?), "
                                    "('0102', '牛奶', '01', null)"),
                     {picture(m_pictures, QStringLiteral("bread.png"), QSize(60, 40))});
    }
    void cleanup()
    {
        FileDialogs::setHandler({});
        // The window goes before the TestHome whose data module it was created with.
        delete BM_TP;
        PreviewGoodsCode.clear();
        PictureCaller.clear();
        m_home.reset();
    }

    void layout()
    {
        TBM_TP *w = TBM_TP::create(dm(), nullptr);
        // create hands back the same window it keeps in the global BM_TP.
        QCOMPARE(w, BM_TP);
        QCOMPARE(w->windowTitle(), QStringLiteral("商品图片预览窗口"));
        QCOMPARE(w->size(), QSize(768, 514));
        QStringList buttons;
        // Records the buttons in findChildren order; the other tests click at(0), at(1) and at(2)
        // by this same order.
        for (const QPushButton *b : w->findChildren<QPushButton *>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{"选择图片", "清空图片", "退 出"}));
    }

    // A double-click on a sales line: an empty goods code opens nothing; a code shows its
    // stored picture without waiting, and the caller is left as it was.
    void salesLinePreview()
    {
        // An empty code creates no window, so BM_TP stays null.
        TBM_TP::previewGoods(dm(), QString(), nullptr);
        QVERIFY(!BM_TP);
        TBM_TP::previewGoods(dm(), QStringLiteral("0101"), nullptr);
        QVERIFY(BM_TP);
        QVERIFY(BM_TP->isVisible());
        QVERIFY(!BM_TP->isModal());
        QCOMPARE(PreviewGoodsCode, QStringLiteral("0101"));
        QVERIFY(PictureCaller.isEmpty());
        QVERIFY(BM_TP->hasPicture());
        QCOMPARE(BM_TP->pictureSize(), QSize(60, 40));
    }

    // "选择图片" takes the chosen file's full name; "清空图片" empties the area only; closing
    // stores the path, hides the window and forgets the goods.
    void chooseClearAndClose()
    {
        const QString milk = picture(m_pictures, QStringLiteral("milk.png"), QSize(20, 30));
        FileDialogs::setHandler([&](FileDialogs::Kind kind, const QString &title, const QString &start, const QString &) {
            return kind == FileDialogs::Kind::Open && title == QStringLiteral("图片文件") && start == QLatin1String(".")
                       ? milk
                       : QString();
        });
        ScriptedResponder boxes;
        PictureCaller = QStringLiteral("SP");
        TBM_TP::previewGoods(dm(), QStringLiteral("0102"), nullptr);
        QVERIFY(!BM_TP->hasPicture());
        QSignalSpy stored(BM_TP, &TBM_TP::pictureStored);
        // at(0) is "选择图片"; the handler answers only an Open dialog titled "图片文件" that starts in
        // ".".
        BM_TP->findChildren<QPushButton *>().at(0)->click();
        QCOMPARE(BM_TP->currentPath(), milk);
        QCOMPARE(BM_TP->pictureSize(), QSize(20, 30));
        BM_TP->findChildren<QPushButton *>().at(1)->click();
        QVERIFY(!BM_TP->hasPicture());
        // Clearing keeps the path, which is why closing still stores milk below.
        QCOMPARE(BM_TP->currentPath(), milk);
        BM_TP->findChildren<QPushButton *>().at(2)->click();
        QVERIFY(!BM_TP->isVisible());
        QCOMPARE(tp("0102"), milk);
        QCOMPARE(stored.size(), 1);
        // The signal carries the goods code and the caller tag set before previewing.
        QCOMPARE(stored.first(), (QVariantList{QStringLiteral("0102"), QStringLiteral("SP")}));
        QVERIFY(PictureCaller.isEmpty());
        QVERIFY(PreviewGoodsCode.isEmpty());
        QVERIFY(BM_TP->currentPath().isEmpty());
        QVERIFY(boxes.messages().isEmpty());
    }

    // Another line double-clicked while a picture is shown: the shown goods keeps its own path
    // and the new goods does not take it over.
    void anotherGoodsWhileShown()
    {
        const QString milk = picture(m_pictures, QStringLiteral("milk.png"), QSize(20, 30));
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) { return milk; });
        TBM_TP::previewGoods(dm(), QStringLiteral("0102"), nullptr);
        BM_TP->choosePicture();
        const QString bread = tp("0101");
        // Switching goods stores 0102's chosen path first, then shows 0101's own stored path.
        TBM_TP::previewGoods(dm(), QStringLiteral("0101"), nullptr);
        QCOMPARE(tp("0102"), milk);
        QCOMPARE(BM_TP->currentPath(), bread);
        QVERIFY(BM_TP->close());
        QCOMPARE(tp("0101"), bread);
        QCOMPARE(tp("0102"), milk);
    }
};

QTEST_MAIN(TestTBM_TP)
#include "tst_tbm_tp.moc"
