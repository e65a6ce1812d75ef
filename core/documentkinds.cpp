/*
 * Holds the eleven document kinds of both programs in one static table and looks them up by
 * numbering type. Each entry names only the fields where it differs from the defaults of
 * DocumentKind. find returns a pointer into the table, which lives for the whole run.
 */
#include "core/documentkinds.h"

namespace DocumentKinds {

namespace {

// Field names and texts that several entries share, so that each one is spelled only once.
const QString Customer = QStringLiteral("KHBM");
const QString CustomerName = QStringLiteral("KHMC");
const QString Supplier = QStringLiteral("GHSBM");
const QString SupplierName = QStringLiteral("GHSMC");
const QString Goods = QStringLiteral("SPBM");
const QString SettledDocument = QStringLiteral("DJ_ID");
// These are the save-check texts for missing goods lines and missing settled documents. Confirmed
// replaces the default delete refusal for the two settlement kinds.
const QString NoGoods = QStringLiteral("请先选择商品！");
const QString NoDocuments = QStringLiteral("请先选择单据！");
const QString Confirmed = QStringLiteral("当前单据已“收款确认”不能删除！");

} // namespace

const QVector<DocumentKind> &all()
{
    // The table is built on the first call and then kept; its designated initialisers must follow
    // the member order of DocumentKind. SRD and ZCD have no line table and no approval. CZD has no
    // partner fields, and anyone may cancel its approval. SKD and FKD key their lines by DJ_ID and
    // cancel an approval without saving first, as CZD does. DJFD's header table is DJF_ZB, and its
    // partner name is stored in KH. XSD, SRD, ZCD and CZD refresh the approval state after the
    // success message.
    static const QVector<DocumentKind> kinds{
        {.typeCode = "XSD", .headerTable = "XSD_ZB", .lineTable = "XSD_MX", .printCode = "xsd",
         .caption = "销售出库单", .partnerCodeField = Customer, .partnerNameField = CustomerName,
         .storedLineField = Goods, .noLinesText = NoGoods},
        {.typeCode = "XTD", .headerTable = "XTD_ZB", .lineTable = "XTD_MX", .printCode = "xtd",
         .caption = "销售退货单", .partnerCodeField = Customer, .partnerNameField = CustomerName,
         .storedLineField = Goods, .noLinesText = NoGoods, .refreshesBeforeApprovalMessage = true},
        {.typeCode = "RKD", .headerTable = "RKD_ZB", .lineTable = "RKD_MX", .printCode = "rkd",
         .caption = "采购入库单", .partnerCodeField = Supplier, .partnerNameField = SupplierName,
         .storedLineField = Goods, .noLinesText = NoGoods, .refreshesBeforeApprovalMessage = true},
        {.typeCode = "THD", .headerTable = "THD_ZB", .lineTable = "THD_MX", .printCode = "thd",
         .caption = "采购退货单", .partnerCodeField = Supplier, .partnerNameField = SupplierName,
         .storedLineField = Goods, .noLinesText = NoGoods, .refreshesBeforeApprovalMessage = true},
        {.typeCode = "PDD", .headerTable = "PDD_ZB", .lineTable = "PDD_MX", .printCode = "pdd", .caption = "盘点单",
         .storedLineField = Goods, .noLinesText = QStringLiteral("请先选择您要盘点的商品！"),
         .refreshesBeforeApprovalMessage = true},
        {.typeCode = "SKD", .headerTable = "SKD_ZB", .lineTable = "SKD_MX", .printCode = "skd", .caption = "收款单",
         .partnerCodeField = Customer, .partnerNameField = CustomerName, .storedLineField = SettledDocument,
         .noLinesText = NoDocuments, .deleteRefusedText = Confirmed, .cancelSavesFirst = false,
         .refreshesBeforeApprovalMessage = true},
        {.typeCode = "FKD", .headerTable = "FKD_ZB", .lineTable = "FKD_MX", .printCode = "fkd", .caption = "付款单",
         .partnerCodeField = Supplier, .partnerNameField = SupplierName, .storedLineField = SettledDocument,
         .noLinesText = NoDocuments, .deleteRefusedText = Confirmed, .cancelSavesFirst = false,
         .refreshesBeforeApprovalMessage = true},
        {.typeCode = "SRD", .headerTable = "SRD_ZB", .printCode = "srd", .caption = "其它收入单", .hasApproval = false},
        {.typeCode = "ZCD", .headerTable = "ZCD_ZB", .printCode = "zcd", .caption = "费用支出单", .hasApproval = false},
        // The recharge form checks its member box with a text of its own; anyone may cancel.
        {.typeCode = "CZD", .headerTable = "CZD_ZB", .printCode = "czd", .caption = "客户充值单",
         .cancelSavesFirst = false, .approveWord = "审核", .approvalCaption = "提示", .cancelNeedsRight = false},
        {.typeCode = "DJFD", .headerTable = "DJF_ZB", .lineTable = "DJF_MX", .printCode = "djf",
         .caption = "兑换积分单", .partnerCodeField = Customer, .partnerNameField = QStringLiteral("KH"),
         .storedLineField = Goods, .noLinesText = NoGoods, .refreshesBeforeApprovalMessage = true},
    };
    return kinds;
}

const DocumentKind *find(const QString &typeCode)
{
    for (const DocumentKind &k : all()) {
        // Only the argument is trimmed, and case is ignored, so " xsd " finds XSD.
        if (k.typeCode.compare(typeCode.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    }
    // Reached for an unknown or empty type.
    return nullptr;
}

} // namespace DocumentKinds
