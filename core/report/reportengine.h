#pragma once

#include "core/report/renderedreport.h"
#include "core/report/reportdata.h"
#include "core/report/reporttemplate.h"

namespace Report {

// Lays a template out over its data: the title and the document header once, the column
// header above the lines on every page they run on, one detail band per line, the footers
// with sums after the lines, the page header and footer on every page.
class ReportEngine
{
public:
    // designMode: names without data print as "[NAME]" and an empty detail shows three sample lines.
    static RenderedReport render(const ReportTemplate &tmpl, const ReportData &data, bool designMode = false);
};

} // namespace Report
