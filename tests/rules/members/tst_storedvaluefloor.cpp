#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "rules/members/memberaccount.h"
#include "rules/members/rechargedocument.h"
#include "rules/sales/countersale.h"
#include "rules/sales/payment.h"
#include "rules/sales/salesdocument.h"
#include "rules/sales/salesreturn.h"
#include "rules/settlements/settlementdocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

#include <memory>

// The member's stored value ZHYE never goes below 0, whichever document, program or order of
// steps posts to it: each approval and cancellation that would take it there is refused with
// what used the value, and changes nothing.
namespace {

const QString Member = QStringLiteral("0001");
const QString ApproveFailed = QStringLiteral("审核通过失败！");
const QString RechargeFailed = QStringLiteral("审核失败！");
const QString CancelFailed = QStringLiteral("取消审核失败！");

} // namespace

class TestStoredValueFloor : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    double balance() { return Database::toNumber(db().scalar(QStringLiteral("select ZHYE from BM_KH where BM=?"), {Member})); }
    void setBalance(double value)
    {
        db().execute(QStringLiteral("update BM_KH set ZHYE=? where BM=?"), {value, Member});
    }
    QSqlRecord member() { return db().rows(QStringLiteral("select * from BM_KH where BM=?"), {Member}).value(0); }

    // A sale of goods priced 8.10 (a negative quantity takes them back), all of it paid from or
    // into the stored value as the payment dialog writes it.
    std::unique_ptr<SalesDocument> sale(bool counter, const QString &number, double quantity)
    {
        std::unique_ptr<SalesDocument> doc =
            counter ? std::make_unique<CounterSale>(dm()) : std::make_unique<SalesDocument>(dm());
        doc->load(number);
        doc->takeCustomer(member());
        const auto entry = doc->quickEntry(QStringLiteral("0001"), -1);
        if (entry.outcome != DocumentRecord::EntryOutcome::LineAdded)
            return nullptr;
        doc->lines().setValue(entry.row, QStringLiteral("SL"), quantity);
        PaymentFigures paid;
        paid.storedValue = Database::toNumber(doc->header(QStringLiteral("ZJE")));
        SalePayment::writeInto(*doc, paid);
        return doc;
    }

    std::unique_ptr<DocumentRecord> returned(bool counter, double quantity)
    {
        auto doc = std::make_unique<SalesReturn>(dm(), counter ? SalesReturnPolicy::frontCounter()
                                                               : SalesReturnPolicy::backOffice(2));
        doc->load(QStringLiteral("2026031485300009"));
        doc->takeCustomer(member());
        const auto entry = doc->quickEntry(QStringLiteral("0001"), -1);
        if (entry.outcome != DocumentRecord::EntryOutcome::LineAdded)
            return nullptr;
        doc->lines().setValue(entry.row, QStringLiteral("SL"), quantity);
        doc->setRefund(doc->header(QStringLiteral("ZJE")));
        return doc;
    }

    // A receipt paid wholly from the stored value (`amount` above 0: it settles a sale's debt) or
    // into it (below 0: it pays a return's open amount into the stored value).
    std::unique_ptr<DocumentRecord> receipt(double amount)
    {
        const bool ofReturn = amount < 0;
        db().execute(QStringLiteral("insert into %1 (ID, RQ, KHBM, KHMC, ZJE, QK, HK, SH) "
                                    "values ('D1', '2026-03-01 00:00:00', ?, '张三', ?, ?, 0, 'T')")
                         .arg(ofReturn ? QStringLiteral("XTD_ZB") : QStringLiteral("XSD_ZB")),
                     {Member, std::abs(amount), std::abs(amount)});
        auto doc = std::make_unique<SettlementDocument>(dm(), SettlementDocument::Side::Customer);
        if (!doc->newDocument() || !doc->lookupPartner(Member) || !doc->setUseStoredValue(true))
            return nullptr;
        return doc;
    }

    std::unique_ptr<DocumentRecord> recharge(double amount)
    {
        auto doc = std::make_unique<RechargeDocument>(dm());
        doc->load(QStringLiteral("CZ202603140001"));
        doc->setMemberCode(Member);
        doc->setNumberText(QStringLiteral("JE"), QString::number(amount));
        doc->setNumberText(QStringLiteral("ZS"), QStringLiteral("0"));
        doc->setNumberText(QStringLiteral("ZSJF"), QStringLiteral("0"));
        return doc;
    }

    std::unique_ptr<DocumentRecord> document(const QString &kind, double amount)
    {
        if (kind == QLatin1String("sale") || kind == QLatin1String("counter sale"))
            return sale(kind.startsWith(QLatin1String("counter")), QStringLiteral("2026031485300001"), amount / 8.1);
        if (kind == QLatin1String("return") || kind == QLatin1String("counter return"))
            return returned(kind.startsWith(QLatin1String("counter")), amount / 8.1);
        if (kind == QLatin1String("receipt"))
            return receipt(amount);
        return recharge(amount);
    }

    static bool approve(DocumentRecord &doc)
    {
        if (auto *r = qobject_cast<RechargeDocument *>(&doc))
            return r->approve();
        return doc.setApproved(true);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        dm().PriceDecimals = 2;
        Settings::setValue(Settings::ForbidNegativeStock, QStringLiteral("F"));
        db().execute(QStringLiteral("update BM_GSXX set XJF=10"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, JJ, LSJ, TDZ, TJF, JFGZ) "
                                    "values ('0001', '大米', '6900001', 'DM', '袋', 5, 8.1, 0, 1, '')"));
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                                    "values ('0001', 'A1', '2027-01-01 00:00:00', 100, 500, 5)"));
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, LJXF, ZJF, DXJF, SYJF, ZHQK, ZHYE) "
                                    "values (?, '张三', 'ZS', '原价', 1, 0, 0, 0, 0, 0, 0)"),
                     {Member});
    }
    void cleanup()
    {
        m_home.reset();
        Clock::set({});
    }

    // Every document kind that posts to the member account, in both programs, approved with the
    // balance `before` or, for "cancel", approved on a full balance and then cancelled once the
    // balance stands at `before`. `amount` is what the document puts in (below 0) or takes from
    // (above 0) the stored value: a sale's 充值 payment, a receipt's 预存款, a recharge's 金额
    // (with the opposite sign: a recharge puts in), a return's refund (which never touches it).
    void floor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("step");
        QTest::addColumn<double>("before");
        QTest::addColumn<QString>("refusal"); // empty: goes through
        QTest::addColumn<double>("after");

        const QString saleShort = ApproveFailed + MemberAccount::StoredValueShortText;
        const QString saleSpent = CancelFailed + SalesDocument::StoredValueTakenBackText;
        for (const QString &kind : {QStringLiteral("sale"), QStringLiteral("counter sale")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ": paid within the balance") << kind << 16.2 << "approve" << 16.2 << "" << 0.0;
            QTest::newRow(k + ": paid beyond the balance") << kind << 16.2 << "approve" << 16.19 << saleShort << 16.19;
            QTest::newRow(k + ": refunded into it") << kind << -8.1 << "approve" << 0.0 << "" << 8.1;
            QTest::newRow(k + ": refund still there, cancelled") << kind << -8.1 << "cancel" << 8.1 << "" << 0.0;
            QTest::newRow(k + ": refund spent, cancelled") << kind << -8.1 << "cancel" << 8.09 << saleSpent << 8.09;
            QTest::newRow(k + ": payment given back on cancel") << kind << 8.1 << "cancel" << 0.0 << "" << 8.1;
        }
        // A return pays out in cash or debt, never from or into the stored value: it goes through
        // even on a balance an older program left below 0, and leaves the balance alone.
        for (const QString &kind : {QStringLiteral("return"), QStringLiteral("counter return")}) {
            const QByteArray k = kind.toUtf8();
            QTest::newRow(k + ": approved") << kind << 8.1 << "approve" << -5.0 << "" << -5.0;
            QTest::newRow(k + ": of a negative quantity") << kind << -8.1 << "approve" << 0.0 << "" << 0.0;
            QTest::newRow(k + ": cancelled") << kind << 8.1 << "cancel" << -5.0 << "" << -5.0;
        }
        QTest::newRow("receipt: from the balance") << "receipt" << 30.0 << "approve" << 30.0 << "" << 0.0;
        QTest::newRow("receipt: beyond the balance")
            << "receipt" << 30.0 << "approve" << 29.99 << saleShort << 29.99;
        QTest::newRow("receipt: return paid into it, cancelled")
            << "receipt" << -20.0 << "cancel" << 20.0 << "" << 0.0;
        QTest::newRow("receipt: return paid into it and spent, cancelled")
            << "receipt" << -20.0 << "cancel" << 19.99 << CancelFailed + SettlementDocument::StoredValueTakenBackText
            << 19.99;
        QTest::newRow("recharge: approved") << "recharge" << 100.0 << "approve" << 0.0 << "" << 100.0;
        QTest::newRow("recharge: negative, within the balance") << "recharge" << -100.0 << "approve" << 100.0 << "" << 0.0;
        QTest::newRow("recharge: negative, beyond the balance")
            << "recharge" << -100.0 << "approve" << 99.99 << RechargeFailed + RechargeDocument::NegativeRechargeText
            << 99.99;
        QTest::newRow("recharge: cancelled while there") << "recharge" << 100.0 << "cancel" << 100.0 << "" << 0.0;
        QTest::newRow("recharge: spent, cancelled")
            << "recharge" << 100.0 << "cancel" << 99.99 << CancelFailed + MemberAccount::StoredValueSpentText << 99.99;
    }
    void floor()
    {
        QFETCH(QString, kind);
        QFETCH(double, amount);
        QFETCH(QString, step);
        QFETCH(double, before);
        QFETCH(QString, refusal);
        QFETCH(double, after);

        ScriptedResponder responder;
        // Typed on a full balance, so the windows' own checks let it through.
        setBalance(1000);
        std::unique_ptr<DocumentRecord> doc = document(kind, amount);
        QVERIFY(doc);
        const bool cancel = step == QLatin1String("cancel");
        if (cancel)
            QVERIFY2(approve(*doc), qPrintable(responder.texts().join(QLatin1Char('|'))));
        else
            QVERIFY2(doc->save(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        // Another till or desk moved the balance since.
        setBalance(before);
        responder.clear();
        const QString stored = DatabaseText::read(db());

        const bool done = cancel ? doc->setApproved(false) : approve(*doc);
        QCOMPARE(done, refusal.isEmpty());
        if (refusal.isEmpty()) {
            QCOMPARE(balance(), after);
            return;
        }
        QCOMPARE(responder.texts(), QStringList{refusal});
        QCOMPARE(DatabaseText::read(db()), stored);
        QCOMPARE(balance(), after);
        QCOMPARE(doc->isApproved(), cancel);
    }

    // The shop's two cases, step by step: a sale that paid money back into the stored value, the
    // value spent by a later sale paid by 充值 (at the counter or in the back office), then the
    // first sale's cancellation. The balance would go below 0: refused, nothing changes.
    void refundSpentBeforeTheCancellation_data()
    {
        QTest::addColumn<bool>("counterSpends");
        QTest::addColumn<double>("quantity");
        QTest::newRow("one piece back, spent at the counter") << true << -1.0;
        QTest::newRow("a hundred's worth back, spent in the back office") << false << -100.0 / 8.1;
    }
    void refundSpentBeforeTheCancellation()
    {
        QFETCH(bool, counterSpends);
        QFETCH(double, quantity);
        ScriptedResponder responder;
        auto first = sale(false, QStringLiteral("2026031485300001"), quantity);
        QVERIFY(first);
        QVERIFY(first->setApproved(true));
        const double putIn = balance();
        QVERIFY(putIn > 0);
        auto second = sale(counterSpends, QStringLiteral("2026031485300002"), -quantity);
        QVERIFY(second);
        QVERIFY(second->setApproved(true));
        QCOMPARE(balance(), 0.0);

        responder.clear();
        const QString stored = DatabaseText::read(db());
        QVERIFY(!first->setApproved(false));
        QCOMPARE(responder.texts(), QStringList{CancelFailed + SalesDocument::StoredValueTakenBackText});
        QCOMPARE(DatabaseText::read(db()), stored);
        // Once the second sale is cancelled, the value is there again and the first cancels.
        QVERIFY(second->setApproved(false));
        QVERIFY(first->setApproved(false));
        QCOMPARE(balance(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestStoredValueFloor)
#include "tst_storedvaluefloor.moc"
