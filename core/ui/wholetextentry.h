#pragma once

class QLineEdit;

// Money and quantity boxes hold a figure to be replaced, not edited: the box's whole text is
// selected whenever it takes the focus by a key (Tab, Enter, a shortcut), by a click or by the
// window moving the focus there, so the first key typed replaces it. Also after a filter of the
// window has refilled the box on entry. Coming back to the window leaves the cursor alone.
namespace WholeTextEntry {

void install(QLineEdit *box);

} // namespace WholeTextEntry
