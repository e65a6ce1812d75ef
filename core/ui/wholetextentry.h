#pragma once

class QLineEdit;

// Money and quantity boxes hold a figure to be replaced, not edited: the box's whole text is
// selected whenever it takes the focus by a key (Tab, Enter, a shortcut), by a click or by the
// window moving the focus there, so the first key typed replaces it; also after a filter of the
// window has refilled the box on entry, and when a window opens on a figure it filled in.
// Coming back to the window to a figure being typed leaves the cursor where it was.
namespace WholeTextEntry {

void install(QLineEdit *box);
// After a refusal that concerns the box (any box, installed or not): the focus there with its
// whole text selected, so what is typed next replaces the refused text instead of joining it.
// The selection outlasts the window coming back from the message box. Nothing for a box that
// is hidden or disabled.
void takeFocus(QLineEdit *box);

} // namespace WholeTextEntry
