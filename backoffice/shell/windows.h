#pragma once

// Registers every window the back office's main menu can open. Each library of windows adds its
// own registration call here; calling it again changes nothing.
void registerBackOfficeWindows();
