/*
 * Builds the members editor on MasterEditor with a MemberTable as its table: a filtered,
 * exportable grid whose account fields are read-only, two extra tool buttons, and a filter bar
 * extended with a count box and a recent-cards query. The count box is filled at construction and
 * again after every save through afterSave. New rows, the recent-cards list and the points refresh
 * are handed to MemberTable. Database failures arrive as DbError and are shown as an error message
 * instead of propagating. correctPoints passes the current member's code to the points correction
 * window through the shared PointsAdjustMember value.
 */
#include "backoffice/masterdata/tbm_kh.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "core/ui/menuwindows.h"
#include "rules/masterdata/membertable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The filter bar searches code, name, card number, other phone, pinyin initials and phone, and an
// export button is added; every other option keeps its default-constructed value.
MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.filter = true;
    o.exportButton = true;
    o.filterFields = {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("KH"), QStringLiteral("QTDH"),
                      QStringLiteral("JP"), QStringLiteral("DH")};
    return o;
}

QVector<GridColumn> columns()
{
    // Shorthand for a plain text column: field names are ASCII literals, captions are UTF-8
    // literals.
    auto t = [](const char *field, const char *caption, int width) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf8(caption), width);
    };
    // JG offers MemberTable::priceLevels() as its picks and TSJ is shown as a check box; all other
    // columns are plain text.
    QVector<GridColumn> list{t("BM", "编码", 70),
                             t("MC", "名称", 90),
                             t("KH", "卡号", 90),
                             t("LJ", "年龄", 40),
                             t("XB", "性别", 40),
                             t("DH", "手机", 100),
                             t("QTDH", "其他电话", 100),
                             t("QQ", "QQ", 80),
                             t("SR", "生日（只能输入任意一个）|公历生日", 90),
                             t("SRBAK", "生日（只能输入任意一个）|农历生日", 90),
                             t("DW", "单位", 100),
                             t("DZ", "地址", 120),
                             t("JB", "会员级别", 70),
                             t("RQ", "办卡日期", 90),
                             t("ZJLX", "证件类型", 70),
                             t("ZJ", "证件号码", 120),
                             t("JSR", "介绍人", 70),
                             t("JP", "简拼", 60),
                             t("JG", "适用价格", 70).picks(MemberTable::priceLevels()),
                             t("ZK", "折扣率（%）", 70),
                             t("ZJF", "总积分", 70),
                             t("DXJF", "兑现积分", 70),
                             t("SYJF", "剩余积分", 70),
                             t("JSRJF", "介绍客户积分", 80),
                             t("LJXF", "累计消费", 80),
                             t("ZHYE", "账户余额", 80),
                             t("ZHQK", "账户欠款", 80),
                             t("BZ", "备注", 100),
                             t("ZJRQ", "最后消费", 90),
                             t("TSJ", "自动升级", 60).checkBox(1, 0)};
    // Which columns are read-only is decided by MemberTable::accountFields(), not by this list, so
    // the grid never writes those fields even though it shows them.
    for (GridColumn &c : list)
        if (MemberTable::accountFields().contains(c.field))
            c.readOnlyColumn();
    return list;
}

} // namespace

// The table handed to MasterEditor is always a MemberTable, which members() relies on when it
// casts table() back.
TBM_KH::TBM_KH(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, new MemberTable(dm), QStringLiteral("会员资料"), columns(), options(), parent)
    , m_counts(new QComboBox(this))
    , m_days(new QLineEdit(QStringLiteral("0"), this))
    , m_query(new QPushButton(QStringLiteral("查询"), this))
{
    setObjectName(QStringLiteral("BM_KH"));
    addToolButton(QStringLiteral("简拼[&J]"), [this] { rebuildPinyin(); });
    addToolButton(QStringLiteral("积分修改"), [this] { correctPoints(); });

    // 过滤：[box] 客户数量：[combo] navigator 最近 [n] 天内办卡会员 查询
    m_counts->setObjectName(QStringLiteral("countBox"));
    // Editable with a read-only line edit so setEditText can show the total, which is not one of
    // the items, while the user cannot type into it.
    m_counts->setEditable(true);
    m_counts->lineEdit()->setReadOnly(true);
    m_counts->setMinimumWidth(110);
    m_days->setObjectName(QStringLiteral("daysBox"));
    m_days->setFixedWidth(40);
    // The navigator is taken out so it can be put back between the count box and the recent-days
    // widgets.
    filterBar()->removeWidget(navigator());
    // Assumes the bar's last item is its stretch; inserting at `at` and incrementing keeps the
    // widgets in listed order before it.
    int at = filterBar()->count() - 1; // before the stretch
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("客户数量："), this), m_counts,
                                                       navigator(), new QLabel(QStringLiteral("最近"), this), m_days,
                                                       new QLabel(QStringLiteral("天内办卡会员"), this), m_query})
        filterBar()->insertWidget(at++, w);
    connect(m_query, &QPushButton::clicked, this, &TBM_KH::queryRecentCards);
    // Fills the count box once at opening; afterSave repeats this.
    showCounts();
}

MemberTable &TBM_KH::members() const
{
    // Valid only because the constructor always passes a MemberTable.
    return static_cast<MemberTable &>(table());
}

void TBM_KH::showCounts()
{
    // Cleared first, so a failed read leaves the box empty instead of showing stale counts.
    m_counts->clear();
    try {
        const MemberTable::Counts c = MemberTable::counts(dataModule().db());
        // The level entries become the items, while the edit text shows the overall total.
        m_counts->addItems(c.levels);
        m_counts->setEditText(QString::number(c.all));
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}

void TBM_KH::afterSave()
{
    // Adding or removing members changes the counts, so they are read again after each save.
    showCounts();
}

void TBM_KH::startNewRow(int sourceRow, const QString &lastCode, bool)
{
    // wasChanged is ignored; only the source row and the last code reach MemberTable.
    members().startNewRow(sourceRow, lastCode);
}

void TBM_KH::queryRecentCards()
{
    // Ends any pending cell edit before the table is reloaded.
    commitEdit();
    QString error;
    try {
        // A false result means the day text was rejected: the message from `error` is shown and
        // the current row stays. A DbError is shown but still falls through to selecting row 0.
        if (!members().listRecentCards(m_days->text(), &error)) {
            Messages::error(error);
            return;
        }
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    setCurrentSourceRow(0);
}

void TBM_KH::correctPoints()
{
    commitEdit();
    // Without the ChangePoints right only a plain notice is shown.
    if (!Rights::granted(dataModule(), Rights::ChangePoints, Rights::Copy::Now)) {
        Messages::plain(QStringLiteral("您没有权操作，请联系管理员！"), QStringLiteral("提示："));
        return;
    }
    const int row = grid()->currentSourceRow();
    // With no current row (-1) an empty code is handed over.
    PointsAdjustMember = row >= 0 ? members().value(row, QStringLiteral("BM")).toString() : QString();
    // The correction opens through the registered menu action on the main menu host; if either is
    // missing nothing opens, though PointsAdjustMember has already been set.
    const auto correction = MenuWindows::action(MenuWindows::PointsCorrectionId);
    if (correction && MainMenuHost::instance())
        correction(*MainMenuHost::instance());
}

void TBM_KH::refreshMemberPoints(const QString &memberCode)
{
    try {
        // Only the three points fields of the member's row are read again, so unsaved edits in
        // other fields and rows stay.
        members().refreshFields(members().rowOfKey(memberCode),
                                {QStringLiteral("ZJF"), QStringLiteral("DXJF"), QStringLiteral("SYJF")});
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}
