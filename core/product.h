#pragma once

#include <QString>

// Titles and versions of the two programs.
namespace Product {

inline const QString BackOfficeApplicationTitle = QStringLiteral("Corvane超市管理系统");
inline const QString BackOfficeTitle = QStringLiteral("Corvane超市管理系统(专业版)");
inline const QString BackOfficeVersion = QStringLiteral("v15.0615");

inline const QString PosApplicationTitle = QStringLiteral("超市管理系统（专业版）前台");
inline const QString PosTitle = QStringLiteral("Corvane超市管理系统(专业版)_前台POS");
inline const QString PosVersion = QStringLiteral("v15.0408");

// The programs' names on the database server (application_name), as their files are named.
inline const QString BackOfficeProgram = QStringLiteral("Talvoro");
inline const QString PosProgram = QStringLiteral("Talvoro_POS");

// Where a shop gets help with the barcode library, after "联系QQ客服：".
inline const QString SupportContact = QStringLiteral("800012345");

} // namespace Product
