// Message boxes in the light palette. They always show their text as plain text, so owner- or
// network-supplied text never becomes markup. Qt 6.4 draws every message box itself; the GUI
// application also forbids native dialogs (see window_start.h).
#pragma once

#include <QMessageBox>
#include <QString>

namespace tavimor::desktop {

// The message boxes' own style sheet; it wins over a parent window's sheet where both apply.
extern const char MESSAGE_BOX_STYLE[];

// A configured box, not yet shown. parent may be null (a box shown before any window exists).
QMessageBox* message_box(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::Icon icon = QMessageBox::Information);

// A question box with an accepting button (object name "confirm") and a cancel button; Cancel is
// the default button and the escape button, so Enter, Escape and the window frame all cancel.
QMessageBox* confirmation_box(QWidget* parent, const QString& title, const QString& text,
                              const QString& accept, const QString& cancel);

// Runs a confirmation box modally; true only when the accepting button closed it.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& accept,
             const QString& cancel);

// Runs a box with a single OK button modally; returns once it is closed.
void inform(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::Icon icon = QMessageBox::Information);

}  // namespace tavimor::desktop
