// An old .xls workbook to import: checked here, then read by FreeXL in a child process whose rows
// come back through a pipe.
#include "core/sheetreader.h"
#include "tests/fuzz/fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    SheetReader::readXls(fuzzFile(".xls", data, size), QStringLiteral("sheet1"), checkSheetRow, &error);
    return 0;
}
