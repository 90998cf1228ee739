#pragma once

class QWidget;

namespace widgets {

// Enter on a focused push button of the window presses it, as on every desktop, whether or not
// the button is the window's default; Enter anywhere else keeps its own meaning.
void pressFocusedButtonsOnEnter(QWidget* window);

} // namespace widgets
