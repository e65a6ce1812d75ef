#pragma once

// Puts the document windows into the main menu.
namespace DocumentWindows {
void registerAll();
}
