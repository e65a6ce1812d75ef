#pragma once

// Puts the master-data editors and the company form into the main menu.
namespace MasterDataWindows {
void registerAll();
}
