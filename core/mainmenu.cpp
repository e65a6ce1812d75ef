/*
 * Holds the back office's menu table, built once from a literal list and kept in function-local
 * statics. Each item carries its menu number, place, component id, caption and hidden flag.
 * itemsOf filters the table by menu, and find searches it by id. token turns an item's menu and
 * place into a rights token for menus 1 to 4 only.
 */
#include "core/mainmenu.h"

#include "core/rights.h"

namespace MainMenu {

namespace {

Item it(int menu, int index, const char *id, const char *caption, bool hidden = false)
{
    // Ids are ASCII component names; captions are UTF-8 source literals.
    return Item{menu, index, QString::fromLatin1(id), QString::fromUtf8(caption), hidden};
}

Item sep(int menu, int index)
{
    // An empty id is what marks a separator.
    return Item{menu, index, QString(), QStringLiteral("-"), false};
}

QList<Item> build()
{
    // Each index must equal the item's place within its menu, counting separators and the hidden
    // item. token() derives the rights token from menu and index, so renumbering an item gives it
    // another token.
    return {
        // 系统维护
        it(1, 0, "CD_CSH", "初始化"),
        it(1, 1, "CD_RJSJ", "软件升级"),
        it(1, 2, "CD_ZTSJ", "账套升级"),
        sep(1, 3),
        it(1, 4, "CD_ZTBF", "账套备份"),
        it(1, 5, "CD_ZTHF", "账套恢复"),
        it(1, 6, "CD_YSXF", "压缩修复"),
        it(1, 7, "CD_DRDC", "导入导出", true),
        it(1, 8, "CD_QXSZ", "权限设置"),
        it(1, 9, "CD_XTSZ", "系统设置"),
        it(1, 10, "N3", "电子称设置"),
        sep(1, 11),
        it(1, 12, "CD_MM", "修改密码"),
        it(1, 13, "CD_PB", "屏幕保护"),
        // 基础资料
        it(2, 0, "CD_GSXX", "公司信息"),
        it(2, 1, "CD_YG", "员工资料"),
        sep(2, 2),
        it(2, 3, "CD_GHS", "供货商"),
        it(2, 4, "CD_KHJB", "会员级别"),
        it(2, 5, "CD_KH", "会员资料"),
        it(2, 6, "CD_SRTX", "生日提醒"),
        sep(2, 7),
        it(2, 8, "CD_SPLB", "商品类别"),
        it(2, 9, "CD_SP", "商品资料"),
        it(2, 10, "CD_JFSP", "积分商品"),
        sep(2, 11),
        it(2, 12, "CD_SZXM", "收支项目资料"),
        it(2, 13, "CD_CZD", "充值单"),
        it(2, 14, "CD_DXJF", "兑现积分"),
        // 业务管理
        it(3, 0, "CD_RKD", "采购入库单"),
        it(3, 1, "CD_THD", "采购退货单"),
        sep(3, 2),
        it(3, 3, "CD_XSD", "销售出库单"),
        it(3, 4, "CD_XTD", "销售退货单"),
        sep(3, 5),
        it(3, 6, "CD_PDD", "盘点单"),
        sep(3, 7),
        it(3, 8, "CD_SKD", "收款单"),
        it(3, 9, "CD_FKD", "付款单"),
        sep(3, 10),
        it(3, 11, "CD_SRD", "其它收入单"),
        it(3, 12, "CD_ZCD", "费用支出单"),
        sep(3, 13),
        it(3, 14, "POS1", "前台销售POS"),
        it(3, 15, "CD_DXQF", "短信群发"),
        it(3, 16, "CD_TMDY", "条码打印"),
        // 业务报表
        it(4, 0, "CD_KCMX", "库存明细"),
        it(4, 1, "CD_LR", "利润查询"),
        it(4, 2, "CD_RB", "现金日报"),
        it(4, 3, "N1", "流水账报表"),
        sep(4, 4),
        it(4, 5, "CD_RKDCX", "采购入库单查询"),
        it(4, 6, "CD_THDCX", "采购退货单查询"),
        it(4, 7, "CD_XSDCX", "销售出库单查询"),
        it(4, 8, "CD_XTDCX", "销售退货单查询"),
        it(4, 9, "CD_PDDCX", "盘点单查询"),
        it(4, 10, "CD_FKDCX", "付款单查询"),
        it(4, 11, "CD_SKDCX", "收款单查询"),
        it(4, 12, "CD_SRDCX", "其它收入单查询"),
        it(4, 13, "CD_ZCDCX", "费用支出单查询"),
        sep(4, 14),
        it(4, 15, "CD_RKDMXCX", "采购入库明细"),
        it(4, 16, "CD_THDMXCX", "采购退货明细"),
        it(4, 17, "CD_XSDMXCX", "销售出库明细"),
        it(4, 18, "CD_XTDMXCX", "销售退货明细"),
        it(4, 19, "CD_FKDMXCX", "付款明细"),
        it(4, 20, "CD_SKDMXCX", "收款明细"),
        it(4, 21, "CD_CZDCX", "充值单查询"),
        it(4, 22, "CD_DXJFCX", "兑现积分单查询"),
        sep(4, 23),
        it(4, 24, "N4", "进销存汇总"),
        it(4, 25, "CD_XSDYJCX", "销售出库单业绩汇总"),
        it(4, 26, "CD_XSPH", "销售排行"),
        it(4, 27, "N2", "库存下限报警"),
        it(4, 28, "CD_XQBJ", "有效期报警"),
        it(4, 29, "CD_KHLS", "客户流失提醒"),
        // 帮助
        it(5, 0, "CD_SC", "操作手册"),
        it(5, 1, "CD_GY", "关于"),
        it(5, 2, "CD_TC", "退出"),
    };
}

} // namespace

const QList<QString> &menuCaptions()
{
    // Index 0 holds menu 1's caption, so menu m's caption is at m − 1.
    static const QList<QString> captions{QStringLiteral("系统维护"), QStringLiteral("基础资料"),
                                         QStringLiteral("业务管理"), QStringLiteral("业务报表"),
                                         QStringLiteral("帮助")};
    return captions;
}

const QList<Item> &items()
{
    // Built on the first call and never changed afterwards, so the pointers find() returns stay
    // valid.
    static const QList<Item> all = build();
    return all;
}

QList<Item> itemsOf(int menu)
{
    QList<Item> out;
    // Copies in table order; an unknown menu gives an empty list.
    for (const Item &i : items()) {
        if (i.menu == menu)
            out.append(i);
    }
    return out;
}

const Item *find(const QString &id)
{
    // Without this check an empty id would match the first separator.
    if (id.isEmpty())
        return nullptr;
    for (const Item &i : items()) {
        if (i.id == id)
            return &i;
    }
    return nullptr;
}

QString token(const Item &item)
{
    // Menu 5, and any number outside 1 to 4, gets an empty token.
    if (item.menu < 1 || item.menu > GovernedMenuCount)
        return {};
    return Rights::menuToken(item.menu, item.index);
}

} // namespace MainMenu
