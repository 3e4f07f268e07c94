#include "colourscheme.h"

namespace qv {

void ApplySchemeToForm(QWidget&)
{
}

} // namespace qv
