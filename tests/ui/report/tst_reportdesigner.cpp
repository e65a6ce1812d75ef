/*
 * Exercises ReportDesigner, the editor for .frf report templates. Bands and objects are selected,
 * their text and position are edited through the named QLineEdit and spin boxes, objects are added
 * and removed, and the result is saved and reloaded with ReportTemplate::load. The saved template
 * is then rendered with ReportEngine to show that the edits reach the output. Further tests cover
 * the preview image, the unsaved-changes question on close, and a file the designer cannot read
 * being left untouched.
 */
#include "core/messages.h"
#include "core/report/reportengine.h"
#include "ui/report/reportdesigner.h"
#include "tests/support/scriptedresponder.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

namespace {

// Returns the index of the first band of the given type, or -1 when the template has no such band.
int bandIndex(const ReportTemplate &t, BandType type)
{
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands.at(i).type == type)
            return i;
    return -1;
}

// Returns the index of the first object whose text equals text exactly, or -1 when there is none.
int objectIndex(const Band &band, const QString &text)
{
    for (int i = 0; i < band.objects.size(); ++i)
        if (band.objects.at(i).text == text)
            return i;
    return -1;
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT
private slots:
    void ownerEditsReceiptAndSavesIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("销售单打印格式.frf"));
        // The starter template is copied into a temporary directory and given owner read and write
        // permission, so the later save can write the copy.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/销售单打印格式.frf"), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ReportDesigner designer;
        QString error;
        QVERIFY2(designer.openFile(path, &error), qPrintable(error));
        designer.show();
        // The editor widgets are found by object name; text, x and y edit whichever object is
        // currently selected.
        auto *text = designer.findChild<QLineEdit *>(QStringLiteral("text"));
        auto *x = designer.findChild<QDoubleSpinBox *>(QStringLiteral("x"));
        auto *y = designer.findChild<QDoubleSpinBox *>(QStringLiteral("y"));
        QVERIFY(text && x && y);
        // t refers to the designer's own template, so edits made through the widgets show up in it
        // directly, as the rect check after the move shows.
        const ReportTemplate &t = designer.reportTemplate();

        // The title.
        const int title = bandIndex(t, BandType::Title);
        designer.selectObject(title, objectIndex(t.bands[title], QStringLiteral("销售单")));
        QCOMPARE(text->text(), QStringLiteral("销售单"));
        text->setText(QStringLiteral("销售小票"));
        QVERIFY(designer.isModified());

        // Move the customer field.
        const int master = bandIndex(t, BandType::MasterData);
        const int customer = objectIndex(t.bands[master], QStringLiteral("客户：[KHMC]"));
        designer.selectObject(master, customer);
        x->setValue(5);
        y->setValue(14);
        // Setting x to 5 and y to 14 puts the object's top-left corner at (5, 14).
        QCOMPARE(t.bands[master].objects[customer].rect.topLeft(), QPointF(5, 14));

        // Remove the model column, add a barcode column.
        const int header = bandIndex(t, BandType::ColumnHeader);
        const int detail = bandIndex(t, BandType::Detail);
        // Replacing the column means removing both the header caption 型号 and its detail field
        // [XH], then adding a text object to each band. addObject returns a non-negative index and
        // leaves the new object selected, so the text and x edits that follow apply to it.
        designer.selectObject(header, objectIndex(t.bands[header], QStringLiteral("型号")));
        designer.removeCurrent();
        designer.selectObject(detail, objectIndex(t.bands[detail], QStringLiteral("[XH]")));
        designer.removeCurrent();
        designer.selectBand(header);
        QVERIFY(designer.addObject(ObjectKind::Text) >= 0);
        text->setText(QStringLiteral("条形码"));
        designer.selectBand(detail);
        QVERIFY(designer.addObject(ObjectKind::Text) >= 0);
        text->setText(QStringLiteral("[TXM]"));
        x->setValue(150);

        // After saving, the designer is no longer modified, and the file reads back into a
        // template equal to the one in memory.
        QVERIFY2(designer.save(&error), qPrintable(error));
        QVERIFY(!designer.isModified());
        ReportTemplate loaded;
        QVERIFY(ReportTemplate::load(path, &loaded, &error));
        QVERIFY(loaded == designer.reportTemplate());

        // Renders the reloaded template with one header field and one line. The barcode caption
        // and value appear, the removed XH value and its caption do not, and the title shows only
        // its new text.
        ReportData data;
        data.header = {{"KHMC", "张三"}};
        data.lines = {{{"SPMC", "可乐"}, {"XH", "330ml"}, {"TXM", "6901234567892"}}};
        const QStringList texts = ReportEngine::render(loaded, data).pages.first().texts();
        QVERIFY(texts.contains(QStringLiteral("销售小票")));
        QVERIFY(!texts.contains(QStringLiteral("销售单")));
        QVERIFY(texts.contains(QStringLiteral("条形码")));
        QVERIFY(texts.contains(QStringLiteral("6901234567892")));
        QVERIFY(!texts.contains(QStringLiteral("330ml")));
        QVERIFY(!texts.contains(QStringLiteral("型号")));
        designer.grab().save(dir.filePath(QStringLiteral("designer.png")));
    }

    // The empty designer's preview is the baseline. After setTemplate with a single title band,
    // the image keeps the same size but its content differs.
    void previewShowsTheTemplate()
    {
        ReportDesigner designer;
        ReportTemplate t;
        QImage blank = designer.previewImage();
        Band band;
        band.type = BandType::Title;
        band.height = 20;
        ReportObject o;
        o.rect = QRectF(0, 0, 100, 15);
        o.text = QStringLiteral("[SPMC]");
        o.font.size = 20;
        band.objects.append(o);
        t.bands.append(band);
        designer.setTemplate(t);
        const QImage shown = designer.previewImage();
        QCOMPARE(shown.size(), blank.size());
        QVERIFY(shown != blank);
        // Without data, a field shows its name.
        QVERIFY(ReportEngine::render(t, {}, true).pages.first().texts().contains(QStringLiteral("[SPMC]")));
    }

    // The path does not exist yet, yet openFile still succeeds and gives a template with a first
    // band. Adding a line there marks the designer as modified.
    void closingAsksAboutUnsavedEdits()
    {
        QTemporaryDir dir;
        ScriptedResponder responder;
        ReportDesigner designer;
        QVERIFY(designer.openFile(dir.filePath(QStringLiteral("新格式.frf"))));
        designer.show();
        designer.selectBand(0);
        designer.addObject(ObjectKind::Line);
        // Cancel keeps the designer open. Yes saves and then closes, after which the file holds
        // the line as the last object of its first band.
        responder.enqueue(Messages::Answer::Cancel);
        designer.close();
        QVERIFY(designer.isVisible());
        QCOMPARE(responder.lastText(), QStringLiteral("当前还没有保存，是否现在保存？"));
        responder.enqueue(Messages::Answer::Yes);
        designer.close();
        QVERIFY(!designer.isVisible());
        ReportTemplate saved;
        QString error;
        QVERIFY(ReportTemplate::load(dir.filePath(QStringLiteral("新格式.frf")), &saved, &error));
        QCOMPARE(saved.bands.first().objects.last().kind, ObjectKind::Line);
    }

    // The file holds bytes that are not a readable template. design returns false and raises a
    // single message naming the path, and the bytes on disk are unchanged.
    void unreadableFileIsNotOverwritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("旧格式.frf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("binary frf");
        f.close();
        ScriptedResponder responder;
        QVERIFY(!ReportDesigner::design(path));
        QCOMPARE(responder.messages().size(), 1);
        QVERIFY(responder.lastText().contains(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("binary frf"));
    }
};

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
