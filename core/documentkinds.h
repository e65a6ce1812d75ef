#pragma once

#include <QString>
#include <QVector>

// One document form: its type in the numbering, the tables that hold it, its print code and
// the caption of its window, which messages about its numbers use too.
struct DocumentKind
{
    QString typeCode;    // numbering type ("XSD")
    QString headerTable; // "XSD_ZB"
    QString lineTable;   // "XSD_MX", empty for header-only documents
    QString printCode;   // GG_DJ code ("xsd")
    QString caption;     // window caption ("销售出库单")
    bool hasApproval = true;
};

// The eleven document forms of both programs.
namespace DocumentKinds {
const QVector<DocumentKind> &all();
// By numbering type, without regard to case; null when unknown.
const DocumentKind *find(const QString &typeCode);
} // namespace DocumentKinds
