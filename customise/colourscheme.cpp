/*
 * Holds the colour slots of the current scheme and spreads them over a window. ApplySchemeToForm
 * colours the window, then picks settings for each named control by its name prefix, handing lists
 * to ApplyListColours; both end in SetColour, whose result is ignored so that a setting a control
 * lacks does not stop the rest. The slots are read at the moment of the call, so a window already
 * coloured changes only when it is applied again.
 */
#include "colourscheme.h"

#include <QWidget>

namespace qv {

VbColour glngColourBack = 0;
VbColour glngColourButton = 0;
VbColour glngColourHeaderBack = 0;
VbColour glngColourHeaderFore = 0;
VbColour glngColourRowOdd = 0;
VbColour glngColourRowEven = 0;
VbColour glngColourSelectBack = 0;
VbColour glngColourSelectFore = 0;
VbColour glngColourDiaryA = 0;
VbColour glngColourDiaryB = 0;
VbColour glngColourTab1 = 0;
VbColour glngColourTab2 = 0;
VbColour glngColourTab3 = 0;
VbColour glngColourTabFore = 0;
VbColour glngColourQuickFind = 0;
VbColour glngColourQuickFindHot = 0;
int gintBorderStyle = 0;

namespace {

// The designed controls of a window: those that carry a name of their own. Qt's inner
// parts of a control (a tab widget's page stack, a list's viewport) are named "qt_..."
// or not at all, and belong to their control.
QList<QWidget*> controlsOf(QWidget& form)
{
    QList<QWidget*> out;
    // The search goes through all levels, so controls nested in frames and tab pages are found
    // too.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out << w;
    }
    return out;
}

} // namespace

// BackColor and AltColorEven take the same slot because a Qt list draws both through one palette
// role; with different colours the later would win.
void ApplyListColours(QWidget* list, int borderType, bool withTitleFore)
{
    const struct {
        const char* setting;
        const VbColour& slot;
    } colours[] = {
        {"HeaderBackColor", glngColourHeaderBack}, {"HeaderForeColor", glngColourHeaderFore},
        {"AltColorOdd", glngColourRowOdd},         {"AltColorEven", glngColourRowEven},
        {"SubTextColor", glngColourSelectBack},    {"TitleBackColor", glngColourHeaderBack},
        {"TitleForeColor", glngColourHeaderFore},  {"SelectedForeColor", glngColourSelectFore},
        {"SelectedBackColor", glngColourSelectBack}, {"BackColor", glngColourRowEven},
        {"BorderColor", glngColourHeaderFore},
    };
    for (const auto& c : colours)
        if (withTitleFore || qstrcmp(c.setting, "TitleForeColor") != 0)
            SetColour(list, c.setting, c.slot);
    SetBorderType(list, borderType);
}

void ApplySchemeToForm(QWidget& form)
{
    // The window is not among its own children, so it is coloured separately.
    SetColour(&form, "BackColor", glngColourBack);
    for (QWidget* control : controlsOf(form)) {
        const QString name = control->objectName();
        if (name.startsWith(QLatin1String("cmd"))) {
            SetColour(control, "BackColor", glngColourButton);
        } else if (name.startsWith(QLatin1String("txt")) || name.startsWith(QLatin1String("lst"))
                   || name.startsWith(QLatin1String("cbo"))) {
            // Text, list and combo boxes keep their own colours.
        } else if (name.startsWith(QLatin1String("VSP"))) {
            // The colour rules have no row for this setting, so it takes effect only on a control
            // that declares the property.
            SetColour(control, "NavBarColor", glngColourBack);
        } else if (name.startsWith(QLatin1String("tab"))) {
            SetColour(control, "BackTabColor", glngColourBack);
            SetColour(control, "BackColor", glngColourBack);
            SetColour(control, "FrontTabColor", glngColourButton);
        } else if (name.startsWith(QLatin1String("ct"))) {
            ApplyListColours(control, gintBorderStyle);
        } else {
            // Labels, frames and other containers end here, as does a control whose prefix differs
            // in case, such as "Cmd".
            SetColour(control, "BackColor", glngColourBack);
        }
    }
}

} // namespace qv
