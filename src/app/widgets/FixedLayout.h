#pragma once

#include <QStringList>

class QWidget;

namespace cw {

// The windows place their controls at fixed pixels, chosen for an 11-pixel font: they are
// drawn with the desktop's font family at that size (larger desktops scale the whole window,
// QT_SCALE_FACTOR). Called before the window's controls are made, which take the font.
void UseFixedLayoutLook(QWidget* window);

// Called once the window's controls are made: its group boxes draw their caption on the
// frame line, so that the controls placed just under the caption stay inside the frame, and
// captions too wide for their controls are shrunk (ShrinkCaptionsToFit).
void FinishFixedLayout(QWidget* window);

// The width a caption of the control has to itself: a label's, a button's, a check box's or
// a closed combo box's text. -1 for other controls.
int CaptionRoom(const QWidget* control);

// Draws the control's captions a size smaller where one of them would not fit its room (a
// long translation, a wide font), down to a size still easy to read. A control whose caption
// changes is given every caption it can show, so that it keeps one size.
void ShrinkToFit(QWidget* control, const QStringList& captions);

// The captions a control shows now: a label's or button's text, a combo box's items; none for
// a label that wraps or holds rich text.
QStringList ShownCaptions(const QWidget* control);

// ShrinkToFit for every label, button, check box and combo box of the window with the captions
// they show now (a combo box: all its items).
void ShrinkCaptionsToFit(QWidget* window);

} // namespace cw
