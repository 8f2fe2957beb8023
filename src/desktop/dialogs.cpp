/*
 * Builds message boxes in the light palette with their own style sheet and runs them modally.
 * message_box configures a box on the heap; confirmation_box adds the accept and cancel buttons on
 * top of it; confirm and inform show a box with exec and hand it to deleteLater when they return
 * or throw.
 */
#include "desktop/dialogs.h"

#include <QAbstractButton>
#include <QPushButton>

#include "desktop/palette.h"

namespace tavimor::desktop {

// The #confirm rule applies only to the button that confirmation_box names "confirm"; the :focus
// rule thickens the border of whichever button has focus.
const char MESSAGE_BOX_STYLE[] =
    "QMessageBox{background:#f5f8f6} "
    "QLabel{color:#253431;background:transparent;font-size:14px} "
    "QPushButton{color:#253431;background:#fff;border:1px solid #91aaa0;border-radius:6px;"
    "padding:10px 16px;min-width:80px} "
    "QPushButton#confirm{color:#fff;background:#087f70;border:1px solid #087f70;font-weight:600} "
    "QPushButton:focus{border:2px solid #253431}";

namespace {

// Deletes the box once its modal run is over, also when the run throws.
class DeleteLater {
 public:
  explicit DeleteLater(QMessageBox* box) : box_(box) {}
  // deleteLater rather than delete, so the box is freed by the event loop once exec has unwound.
  ~DeleteLater() { box_->deleteLater(); }
  DeleteLater(const DeleteLater&) = delete;
  DeleteLater& operator=(const DeleteLater&) = delete;

 private:
  QMessageBox* box_;
};

}  // namespace

QMessageBox* message_box(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::Icon icon) {
  // With a parent, Qt deletes the box along with that parent; with a null parent, whoever holds
  // the pointer must delete it.
  auto* box = new QMessageBox(parent);
  box->setWindowTitle(title);
  // Plain text format keeps any given text from being read as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  box->setIcon(icon);
  box->setPalette(light_palette());
  box->setStyleSheet(MESSAGE_BOX_STYLE);
  return box;
}

QMessageBox* confirmation_box(QWidget* parent, const QString& title, const QString& text,
                              const QString& accept, const QString& cancel) {
  QMessageBox* box = message_box(parent, title, text, QMessageBox::Question);
  box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  ok->setText(accept);
  ok->setObjectName("confirm");
  auto* no = qobject_cast<QPushButton*>(box->button(QMessageBox::Cancel));
  no->setText(cancel);
  // With Cancel as both default and escape button, Enter and Escape close the box without
  // accepting.
  box->setDefaultButton(no);
  box->setEscapeButton(no);
  // Style rules by object name are matched when a sheet is set; the name came after.
  box->setStyleSheet(box->styleSheet());
  return box;
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& accept,
             const QString& cancel) {
  QMessageBox* box = confirmation_box(parent, title, text, accept, cancel);
  DeleteLater cleanup(box);
  box->exec();
  // Any close other than a click on the accepting button, Escape included, yields false.
  return box->clickedButton() == box->button(QMessageBox::Ok);
}

void inform(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon) {
  QMessageBox* box = message_box(parent, title, text, icon);
  DeleteLater cleanup(box);
  box->setStandardButtons(QMessageBox::Ok);
  box->exec();
}

}  // namespace tavimor::desktop
