#pragma once
// The current colour scheme and the recolouring of the program's windows.
//
// The colour slots hold the scheme applied last (zero, black, until one is applied); only
// the scheme procedures of modappearance.h write them. Windows take them when they load
// through ApplySchemeToForm; the chart window, the quick-find letters and the sales chart
// read single slots.

#include "customise/colours.h"

class QWidget;

namespace qv {

extern VbColour glngColourBack;          // windows, frames, labels, options, containers, tab controls
extern VbColour glngColourButton;        // command buttons, the menu bar, the front tab of dialogs
extern VbColour glngColourHeaderBack;    // list headings and titles; the sales heading
extern VbColour glngColourHeaderFore;    // their text; list borders; the sales heading's text and line
extern VbColour glngColourRowOdd;        // list rows, one of each two
extern VbColour glngColourRowEven;       // the other list rows and the list's back colour
extern VbColour glngColourSelectBack;    // the selected row; list detail text; the sales chart's line
extern VbColour glngColourSelectFore;    // the selected row's text
extern VbColour glngColourDiaryA;        // the day view
extern VbColour glngColourDiaryB;        // the day view and the summary lists; the sales chart's symbols
extern VbColour glngColourTab1;          // the main window's page tabs
extern VbColour glngColourTab2;
extern VbColour glngColourTab3;
extern VbColour glngColourTabFore;       // the page tabs' captions
extern VbColour glngColourQuickFind;     // the quick-find letters
extern VbColour glngColourQuickFindHot;  // the quick-find letter clicked last
extern int gintBorderStyle;              // the border type of the dialogs' lists

// Recolours a window and its controls from the colour slots, by the first letters of each
// control's name, compared with case: "cmd" the button colour; "txt", "lst" and "cbo" left
// as they are; "VSP" the navigation bar of a print preview; "tab" the tab colours; "ct" the
// list colours and border; any other the back colour. A setting a control lacks is passed
// over and the rest of the window is still recoloured.
void ApplySchemeToForm(QWidget& form);

// The list colours of the scheme, in the order they are set, with the border type given
// (the dialogs give gintBorderStyle). With `withTitleFore` false the title's text colour
// is left as it is.
void ApplyListColours(QWidget* list, int borderType, bool withTitleFore = true);

} // namespace qv
