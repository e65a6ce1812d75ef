#pragma once

#include <QString>
#include <QVector>

// One document form: its type in the numbering, the tables that hold it, its print code and
// the caption of its window, which messages about its numbers use too; and where the form's
// save, approval and delete steps differ from the common ones.
struct DocumentKind
{
    QString typeCode{};    // numbering type ("XSD")
    QString headerTable{}; // "XSD_ZB"
    QString lineTable{};   // "XSD_MX", empty for header-only documents
    QString printCode{};   // GG_DJ code ("xsd")
    QString caption{};     // window caption ("销售出库单")
    bool hasApproval = true;

    // Header fields of the customer or supplier that a save requires; empty when the document
    // has no partner (or its own form checks it).
    QString partnerCodeField{};
    QString partnerNameField{};
    // The line field every stored line has: a loaded number whose first line has it is a stored
    // document. Header-only documents are stored when their header row is.
    QString storedLineField{};
    // The save check for a document without lines; empty when lines are not required.
    QString noLinesText{};
    // Shown when deleting an approved document.
    QString deleteRefusedText = QStringLiteral("当前单据已“审核”不能删除！");
    // Whether cancelling an approval saves the document (with its checks) first.
    bool cancelSavesFirst = true;
    // Whether the approval state is refreshed before the success message instead of after it.
    bool refreshesBeforeApprovalMessage = false;
    // The approval's word in its messages ("审核通过成功！", "审核通过失败！").
    QString approveWord = QStringLiteral("审核通过");
    // Caption of the approval's and the cancellation's messages.
    QString approvalCaption = QStringLiteral("提示：");
    // Whether cancelling an approval needs the cancel right.
    bool cancelNeedsRight = true;
};

// The eleven document forms of both programs.
namespace DocumentKinds {
const QVector<DocumentKind> &all();
// By numbering type, without regard to case; null when unknown.
const DocumentKind *find(const QString &typeCode);
} // namespace DocumentKinds
