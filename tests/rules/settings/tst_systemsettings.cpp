/*
 * Tests that SystemSettings::load reads each switch and text from the settings file, that save
 * writes them back and says why a write failed, and that the introducer points are checked before
 * anything is written. Two tables, Switches and Texts, pair each key with a member pointer of
 * SystemSettings and the value load gives while the key is absent, so one data-driven body covers
 * every key. Each test creates a TestHome before it touches Settings::file(). The tests expect
 * section and key names to match regardless of case: writes use "XSD" and reads "xsd", and "jsjf"
 * is read for the "JSJF" entry.
 */
#include "core/inifile.h"
#include "core/settings.h"
#include "rules/settings/systemsettings.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QFile>
#include <QTest>

namespace {

// One boolean setting: its key, the SystemSettings member it loads into, and what load yields
// while the key is absent.
struct Switch
{
    const char *key;
    // Applied as settings.*(s.field), so the same test reads and writes whichever member the row
    // names.
    bool SystemSettings::*field;
    // True only for zdkd, yl and skdy in the table below.
    bool shownWhenMissing;
};

// Nine entries; switches_data makes four rows from each, and the row's index points back into this
// array.
const Switch Switches[] = {
    {"zdkd", &SystemSettings::newDocumentAfterApproval, true},
    {"gdxp", &SystemSettings::rawReceipt, false},
    {"tcqx", &SystemSettings::openDrawerAfterSale, false},
    {"NOFKC", &SystemSettings::forbidNegativeStock, false},
    {"KH_SK", &SystemSettings::focusCustomerOnNew, false},
    {"yl", &SystemSettings::printWithoutPreview, true},
    {"skdy", &SystemSettings::printAfterPayment, true},
    {"dyqx", &SystemSettings::forbidPrintUnapproved, false},
    {"DDH", &SystemSettings::shortBillNumbers, false},
};

// One text setting: key, member, the value load yields while the key is absent, and a sample to
// store.
struct Text
{
    const char *key;
    QString SystemSettings::*field;
    // Empty for most keys, "0" for JSJF and "2" for TXSW; saveAtOnceOnFreshFile expects these same
    // values to be written.
    const char *shownWhenMissing;
    // Every sample differs from its missing value and from the "7" that texts() saves, so each
    // step shows a real change.
    const char *sample;
};

// Seven entries, two rows each in texts_data.
const Text Texts[] = {
    {"tcqx1", &SystemSettings::drawerPort, "", "指令"},
    {"tcqx2", &SystemSettings::drawerBaud, "", "19200"},
    {"tcqx3", &SystemSettings::drawerCommand, "", "02:Chr(27)+'p'+Chr(0)+Chr(17)+Chr(8)"},
    {"JSJF", &SystemSettings::introducerPoints, "0", "25"},
    {"TXSW", &SystemSettings::priceDecimals, "2", "3"},
    {"GXXH", &SystemSettings::poleDisplayModel, "", "无顾显"},
    {"GXDK", &SystemSettings::poleDisplayPort, "", "COM2"},
};

QString xsd(const char *key)
{
    // The "<missing>" default tells an absent key apart from one stored empty, which
    // saveAtOnceOnFreshFile checks as QString().
    return IniFile::read(Settings::file(), QStringLiteral("xsd"), QLatin1String(key), QStringLiteral("<missing>"));
}

void writeXsd(const char *key, const QString &value)
{
    // QVERIFY returns only from this helper, so a failed write is recorded but the calling test
    // goes on running.
    QVERIFY(IniFile::write(Settings::file(), QStringLiteral("XSD"), QLatin1String(key), value));
}

QByteArray fileBytes()
{
    QFile f(Settings::file());
    // "<missing>" stands for a file that could not be opened, so byte comparisons also catch a
    // file that was never created.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestSystemSettings : public QObject
{
    Q_OBJECT
private slots:
    // Ticked only for "T"; the dialog's own default while the key is missing; saved as "T"/"F".
    void switches_data()
    {
        // Index into Switches, the text to store, and whether load must report the switch as
        // ticked.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored"); // "<missing>" leaves the key out
        QTest::addColumn<bool>("ticked");
        // With nine switches this gives 36 rows.
        for (int i = 0; i < int(std::size(Switches)); ++i) {
            const Switch &s = Switches[i];
            QTest::addRow("%s missing", s.key) << i << "<missing>" << s.shownWhenMissing;
            QTest::addRow("%s T", s.key) << i << "T" << true;
            QTest::addRow("%s F", s.key) << i << "F" << false;
            // Lowercase "t" is a separate row to show the match is exact.
            QTest::addRow("%s t", s.key) << i << "t" << false;
        }
    }
    void switches()
    {
        QFETCH(int, index);
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        const Switch &s = Switches[index];
        TestHome home;
        // Missing rows write nothing, so the key stays absent and load falls back to
        // shownWhenMissing.
        if (stored != QLatin1String("<missing>"))
            writeXsd(s.key, stored);
        SystemSettings settings = SystemSettings::load();
        QCOMPARE(settings.*(s.field), ticked);

        // Flipping the loaded value makes the save change the file; a missing yl loads as true, is
        // set false and must then be written "F".
        settings.*(s.field) = !ticked;
        // Passing the loaded introducer points as the opened value marks them untouched, so the
        // introducer check cannot refuse this save.
        QCOMPARE(settings.save(home.dm(), settings.introducerPoints), SystemSettings::SaveResult::Saved);
        QCOMPARE(xsd(s.key), QString(ticked ? "F" : "T"));
        // A fresh load reads the file again, showing the flipped value survives the round trip.
        QCOMPARE(SystemSettings::load().*(s.field), !ticked);
    }

    void texts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("stored");
        for (int i = 0; i < int(std::size(Texts)); ++i) {
            // Missing rows leave the key out; stored rows write the sample first.
            QTest::addRow("%s missing", Texts[i].key) << i << false;
            QTest::addRow("%s stored", Texts[i].key) << i << true;
        }
    }
    void texts()
    {
        QFETCH(int, index);
        QFETCH(bool, stored);
        const Text &t = Texts[index];
        TestHome home;
        // fromUtf8 because several samples hold non-ASCII text.
        if (stored)
            writeXsd(t.key, QString::fromUtf8(t.sample));
        SystemSettings settings = SystemSettings::load();
        // The stored row expects the sample back; the missing row expects the table's fallback.
        QCOMPARE(settings.*(t.field), QString::fromUtf8(stored ? t.sample : t.shownWhenMissing));

        // "7" matches no sample or fallback, so a save that wrote nothing would show.
        const QString other = QStringLiteral("7");
        settings.*(t.field) = other;
        QCOMPARE(settings.save(home.dm(), settings.introducerPoints), SystemSettings::SaveResult::Saved);
        QCOMPARE(xsd(t.key), other);
        QCOMPARE(SystemSettings::load().*(t.field), other);
    }

    // Saving at once on a fresh file writes what the dialog shows, so the three print switches
    // that the documents read as "F" while missing become "T".
    void saveAtOnceOnFreshFile()
    {
        TestHome home;
        // Before any save, Settings reads PrintWithoutPreview as off even though the dialog shows
        // yl ticked.
        QVERIFY(!Settings::isOn(Settings::PrintWithoutPreview));
        const SystemSettings shown = SystemSettings::load();
        QCOMPARE(shown.save(home.dm(), shown.introducerPoints), SystemSettings::SaveResult::Saved);
        // These three are exactly the switches whose shownWhenMissing is true.
        for (const char *key : {"yl", "skdy", "zdkd"})
            QCOMPARE(xsd(key), QStringLiteral("T"));
        for (const char *key : {"gdxp", "tcqx", "NOFKC", "dyqx", "KH_SK", "DDH"})
            QCOMPARE(xsd(key), QStringLiteral("F"));
        // Empty texts are written as present but empty: xsd returns QString(), not "<missing>".
        for (const char *key : {"tcqx1", "tcqx2", "tcqx3", "GXXH", "GXDK"})
            QCOMPARE(xsd(key), QString());
        // Read as "jsjf" although the table says "JSJF"; the byte check below pins the exact
        // spelling in the file.
        QCOMPARE(xsd("jsjf"), QStringLiteral("0"));
        QCOMPARE(xsd("TXSW"), QStringLiteral("2"));
        // After the save Settings reads the same keys as on, so the dialog and the documents now
        // agree.
        QVERIFY(Settings::isOn(Settings::PrintWithoutPreview));
        QVERIFY(Settings::isOn(Settings::PrintAfterPayment));
        QVERIFY(Settings::isOn(Settings::NewDocumentAfterApproval));
        // The introducer points go under the name the dialog writes.
        QVERIFY(fileBytes().contains("jsjf=0"));
    }

    // A settings file that cannot be written says why (a full disk), for the dialog's message;
    // the file stays as it was.
    void unwrittenFileSaysWhy()
    {
        TestHome home;
        SystemSettings shown = SystemSettings::load();
        // A first save creates the file, so there are bytes to compare against later.
        QCOMPARE(shown.save(home.dm(), shown.introducerPoints), SystemSettings::SaveResult::Saved);
        const QByteArray before = fileBytes();
        // A changed switch forces the next save to rewrite the file.
        shown.printWithoutPreview = !shown.printWithoutPreview;
        QString error;
        // Starts as Saved so that if the faulty save never assigned a result, the comparison below
        // would fail.
        SystemSettings::SaveResult result = SystemSettings::SaveResult::Saved;
        {
            // The full disk lasts only for this block, so fileBytes below reads the file normally.
            TestFaults::FullDisk full(before.size() / 2);
            result = shown.save(home.dm(), shown.introducerPoints, &error);
        }
        QCOMPARE(result, SystemSettings::SaveResult::FileNotWritten);
        // QVERIFY2 prints the reported error if it lacks the expected text.
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
        QCOMPARE(fileBytes(), before);
    }

    // A tool button takes no focus, so saving checks the introducer points itself.
    void introducerPoints_data()
    {
        // typed is the field's text at save time, opened is the text it had when the dialog
        // opened.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("written"); // empty: refused
        // Untouched values (typed equals opened) skip the range check: "20000" is written as it
        // stands.
        QTest::newRow("untouched default") << "0" << "0" << "0";
        QTest::newRow("untouched out of range") << "20000" << "20000" << "20000";
        QTest::newRow("in range") << "100" << "0" << "100";
        QTest::newRow("bounds low") << "1" << "0" << "1";
        QTest::newRow("bounds high") << "10000" << "0" << "10000";
        // Full-width digits and surrounding blanks are normalised, so " １００ " is written as "100".
        QTest::newRow("full-width digits and blanks") << " １００ " << "0" << "100";
        QTest::newRow("letters") << "abc" << "0" << "";
        QTest::newRow("digits then letters") << "12abc" << "0" << "";
        QTest::newRow("decimal") << "1.5" << "0" << "";
        QTest::newRow("empty") << "" << "0" << "";
        // A changed value must fall within 1..10000, so 0 typed over an opened 5 is refused.
        QTest::newRow("typed zero") << "0" << "5" << "";
        QTest::newRow("typed above range") << "10001" << "0" << "";
        // Untouched does not skip the number check: "abc" is refused even though it was there on
        // opening.
        QTest::newRow("untouched letters") << "abc" << "abc" << "";
    }
    void introducerPoints()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QString, written);
        TestHome home;
        // Gives the file known content before the save, so a refusal can be shown to leave it byte
        // for byte.
        writeXsd("yl", QStringLiteral("F"));
        const QByteArray before = fileBytes();
        SystemSettings settings = SystemSettings::load();
        settings.introducerPoints = typed;
        // A second change rides along, to show that a refused save also leaves the run value in dm
        // alone.
        settings.shortBillNumbers = true;
        const auto result = settings.save(home.dm(), opened);
        if (written.isEmpty()) {
            QCOMPARE(result, SystemSettings::SaveResult::IntroducerPointsRefused);
            QCOMPARE(fileBytes(), before);
            // ShortBillNoMode would become "T" on a successful save, as runValuesAfterSaving
            // shows.
            QCOMPARE(home.dm().ShortBillNoMode, QStringLiteral("F"));
        } else {
            QCOMPARE(result, SystemSettings::SaveResult::Saved);
            QCOMPARE(xsd("JSJF"), written);
        }
    }

    void introducerRange_data()
    {
        // The range is 1 to 10000 inclusive; 0, negatives and non-numbers are all outside.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("10000") << "10000" << true;
        QTest::newRow("10001") << "10001" << false;
        QTest::newRow("negative") << "-5" << false;
        QTest::newRow("letters") << "abc" << false;
    }
    void introducerRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, inRange);
        QCOMPARE(SystemSettings::introducerPointsInRange(text), inRange);
    }

    // Short numbers take effect at once; price decimals and the pole display at the next start.
    void runValuesAfterSaving()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        // Loads the run values first, so the assertions after the save show which ones the save
        // updates.
        dm.loadShortBillNoMode();
        dm.loadPriceSettings();
        // Set directly so a change to the pole display model after saving would be visible.
        dm.PoleDisplayModel = QStringLiteral("无顾显");
        QCOMPARE(dm.ShortBillNoMode, QStringLiteral("F"));
        SystemSettings settings = SystemSettings::load();
        settings.shortBillNumbers = true;
        settings.priceDecimals = QStringLiteral("3");
        settings.poleDisplayModel = QStringLiteral("DIY PD-LED8");
        QCOMPARE(settings.save(dm, settings.introducerPoints), SystemSettings::SaveResult::Saved);
        // Only the short-number mode follows the save; decimals stay 2 with format "#0.00" and the
        // pole model keeps its earlier value.
        QCOMPARE(dm.ShortBillNoMode, QStringLiteral("T"));
        QCOMPARE(dm.PriceDecimals, 2);
        QCOMPARE(dm.PriceFormat, QStringLiteral("#0.00"));
        QCOMPARE(dm.PoleDisplayModel, QStringLiteral("无顾显"));
    }

    // The layout is written as typed; the run keeps the layout it loaded until it loads again.
    void scaleLayoutSaved()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        // Prefix "21" stored before the run loads the layout, so dm starts with a known prefix.
        QVERIFY(IniFile::write(Settings::file(), QStringLiteral("cz"), QStringLiteral("bz"), QStringLiteral("21")));
        dm.loadScaleBarcodeLayout();
        // Five fields, stored below under BZ, TM, SL, DJ and JE in that order; the fourth is empty
        // and must be written empty.
        const ScaleBarcodeLayout typed{QStringLiteral("22"), QStringLiteral("3,5"), QStringLiteral("8,5"),
                                       QString(), QStringLiteral("08,05")};
        QVERIFY(ScaleBarcodeSettings::save(typed));
        const auto cz = [](const char *key) {
            // Reads with "<missing>" so the empty DJ shows as written rather than absent.
            return IniFile::read(Settings::file(), QStringLiteral("CZ"), QLatin1String(key), QStringLiteral("<missing>"));
        };
        QCOMPARE(cz("BZ"), QStringLiteral("22"));
        QCOMPARE(cz("TM"), QStringLiteral("3,5"));
        QCOMPARE(cz("SL"), QStringLiteral("8,5"));
        QCOMPARE(cz("DJ"), QString());
        QCOMPARE(cz("JE"), QStringLiteral("08,05"));
        // Saving does not touch the loaded layout: dm still holds prefix "21" and no goods code.
        QCOMPARE(dm.ScaleBarcode.prefix, QStringLiteral("21"));
        QCOMPARE(dm.ScaleBarcode.goodsCode, QString());
        // Only a fresh load brings the saved layout into the run.
        dm.loadScaleBarcodeLayout();
        QCOMPARE(dm.ScaleBarcode.goodsCode, QStringLiteral("3,5"));
    }
};

// Runs the test object with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSystemSettings)
#include "tst_systemsettings.moc"
