#pragma once
// The six colour schemes, the recolouring of the main window and the column widths of its
// lists.

namespace qv::modAppearance {

// The schemes by index: 0 "Traditional", 1 "White/Blue", 2 "White/Green", 3 "White/Red",
// 4 "White/Orange", 5 "Native Windows Theme". Each fills the colour slots, recolours the
// main window (loading it when it is not loaded yet), switches the layout settings that go
// with the scheme, recomputes the list column widths and stores its index as the per-user
// "Scheme". They trap nothing: an error ends the procedure at that step and reaches the
// caller, with what was set before it kept and "Scheme" not written.
void SetSchemeTraditional();
void SetSchemeWhiteBlue();
void SetSchemeWhiteGreen();
void SetSchemeWhiteRed();
void SetSchemeWhiteOrange();
void SetSchemeNativeTheme();
// The procedure of that index; an index outside 0 to 5 applies nothing.
void SetScheme(int index);

// Recolours the main window control by control from the colour slots, with the tab styles
// and list border type of the scheme. Traps nothing.
void ApplySchemeToMainForm(int intTabStyle1, int intTabStyle2, int intBorderType);

// Sets the column widths of the main window's lists, the place of its second task/call
// option, the sales list's width and two sales chart settings in proportion to the
// window's inner width. Reports its own errors ("Error in ResizeCols") and always returns.
void ResizeCols();

// A column width of ResizeCols: factor × base rounded to the nearest whole number, a half
// to the even neighbour (22.5 gives 22, 63.5 gives 64); beyond a 16-bit whole number it
// raises error 6 "Overflow".
int ScaleWidth(float factor, int base);

} // namespace qv::modAppearance
