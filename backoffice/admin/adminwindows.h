#pragma once

// Registers the administration items of the main menu (rights editor, backup, restore, compact).
namespace AdminWindows {
void registerAll();
}
