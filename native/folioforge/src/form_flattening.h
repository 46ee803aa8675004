#pragma once

#include <qpdf/QPDF.hh>

namespace folioforge {

// Draws every form field's widget into its page's content and removes the widgets and the interactive
// form, so that a renderer shows the fields' current values as plain page content. Other annotations stay.
void flattenFormFields(QPDF& pdf);

} // namespace folioforge
