/*
 * Gives windows a font of 11 pixels, frames their group boxes, and draws captions that would
 * overflow their controls a size smaller. UseFixedLayoutLook comes before the controls are made.
 * FinishFixedLayout comes after: it styles the boxes, then walks every child through
 * ShrinkCaptionsToFit. For each control, ShownCaptions gives the texts and CaptionRoom the width
 * the style leaves for them. ShrinkToFit then lowers the pixel size one step at a time until the
 * widest text fits or the floor is reached.
 */
#include "widgets/FixedLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace cw {

namespace {

// The size the fixed pixel positions are chosen for.
constexpr int kLayoutPixels = 11;
// The floor for ShrinkToFit: at most two steps below kLayoutPixels.
constexpr int kSmallestPixels = 9;

// The frame line runs through the caption's middle (margin-top: half a caption's height).
const char* const kGroupBoxStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 7px;"
    " padding: 0 2px; }";

// The style's contents rectangle, less the icon and a 4-pixel gap when there is an icon. For
// example, contents 60 wide with a 16-pixel icon leave 40.
int ButtonRoom(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    int room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    return room;
}

int CheckBoxRoom(const QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
}

// Measures the edit field of a closed combo box, so the drop-down arrow's width is left out.
int ComboRoom(const QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    return field.width() - 2; // the style keeps the text a pixel off each side
}

int WidestCaption(const QFont& font, const QStringList& captions) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& caption : captions)
        widest = std::max(widest, metrics.horizontalAdvance(caption));
    return widest;
}

} // namespace

// QLabel is tested first. QAbstractButton covers push buttons and check boxes alike.
QStringList ShownCaptions(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->wordWrap() || label->textFormat() == Qt::RichText
                   ? QStringList()
                   : QStringList{label->text()};
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return {button->text()};
    // A control of any other kind gives an empty list, which ShrinkCaptionsToFit skips.
    QStringList items;
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        for (int item = 0; item < box->count(); ++item)
            items << box->itemText(item);
    return items;
}

void UseFixedLayoutLook(QWidget* window) {
    QFont font = window->font();
    // The size is set in pixels, so it does not follow screen DPI. The family stays the window's
    // own.
    font.setPixelSize(kLayoutPixels);
    window->setFont(font);
}

// The style sheet goes on each box once its controls are there: a control made later under a
// style sheet would no longer take its parent's font.
void FinishFixedLayout(QWidget* window) {
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        group->setStyleSheet(QString::fromLatin1(kGroupBoxStyle));
    ShrinkCaptionsToFit(window);
}

int CaptionRoom(const QWidget* control) {
    // The contents width less the label's margin on both sides.
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->contentsRect().width() - 2 * label->margin();
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return ButtonRoom(button);
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return CheckBoxRoom(box);
    if (const auto* box = qobject_cast<const QComboBox*>(control))
        return ComboRoom(box);
    // A negative room makes ShrinkToFit leave the control alone.
    return -1;
}

void ShrinkToFit(QWidget* control, const QStringList& captions) {
    const int room = CaptionRoom(control);
    QFont font = control->font();
    // pixelSize() is -1 for a font sized in points, so such a control is not shrunk.
    if (room < 0 || font.pixelSize() <= 0)
        return;
    // For example, with room 50 and a widest caption of 56 at 11 px, 51 at 10 px and 46 at 9 px,
    // the loop stops at 9. It also stops at 9 if the caption still does not fit.
    while (WidestCaption(font, captions) > room && font.pixelSize() > kSmallestPixels)
        font.setPixelSize(font.pixelSize() - 1);
    // setFont is called only on a change, so a control that already fits is not touched.
    if (font != control->font())
        control->setFont(font);
}

void ShrinkCaptionsToFit(QWidget* window) {
    // findChildren is recursive, so controls inside group boxes and panels are reached too.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QStringList captions = ShownCaptions(control);
        if (!captions.isEmpty())
            ShrinkToFit(control, captions);
    }
}

} // namespace cw
