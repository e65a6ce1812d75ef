#pragma once

// Puts the report windows into the main menu.
namespace ReportWindows {
void registerAll();
}
