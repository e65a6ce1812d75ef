#include "core/documentkinds.h"

namespace DocumentKinds {

const QVector<DocumentKind> &all()
{
    static const QVector<DocumentKind> kinds{
        {"XSD", "XSD_ZB", "XSD_MX", "xsd", "销售出库单", true},
        {"XTD", "XTD_ZB", "XTD_MX", "xtd", "销售退货单", true},
        {"RKD", "RKD_ZB", "RKD_MX", "rkd", "采购入库单", true},
        {"THD", "THD_ZB", "THD_MX", "thd", "采购退货单", true},
        {"PDD", "PDD_ZB", "PDD_MX", "pdd", "盘点单", true},
        {"SKD", "SKD_ZB", "SKD_MX", "skd", "收款单", true},
        {"FKD", "FKD_ZB", "FKD_MX", "fkd", "付款单", true},
        {"SRD", "SRD_ZB", "", "srd", "其它收入单", false},
        {"ZCD", "ZCD_ZB", "", "zcd", "费用支出单", false},
        {"CZD", "CZD_ZB", "", "czd", "客户充值单", true},
        {"DJFD", "DJF_ZB", "DJF_MX", "djf", "兑换积分单", true},
    };
    return kinds;
}

const DocumentKind *find(const QString &typeCode)
{
    for (const DocumentKind &k : all()) {
        if (k.typeCode.compare(typeCode.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

} // namespace DocumentKinds
