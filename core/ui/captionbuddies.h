#pragma once

class QWidget;

// Screen readers name a box by the label whose buddy it is. The windows lay their captions out
// just before their boxes ("日期：" then the date box), so the pairs are taken from the layouts:
// a label followed, in the same row of a grid, the same box layout or a tool bar, by a text, combo, date or
// number box becomes that box's buddy. Labels that already have a buddy keep it. The line edit of
// an editable combo box, which takes the combo's focus, is named after the combo's caption.
namespace CaptionBuddies {

void attach(QWidget *window);

} // namespace CaptionBuddies
