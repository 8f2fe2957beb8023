// The message boxes: light colours whatever the theme, plain text, and Cancel as the safe answer.
#include "desktop/dialogs.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desktop/gui_application.h"

namespace tavimor::desktop {
namespace {

// Acts on the modal box once its own event loop runs.
void when_shown(std::function<void(QMessageBox&)> action) {
  // A zero-delay single shot fires only once an event loop runs. Here that loop is the modal loop
  // of the box opened by the call that follows, so the action sees the box while it is shown.
  QTimer::singleShot(0, [action = std::move(action)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    action(*box);
  });
}

class Dialogs : public ::testing::Test {
 protected:
  // Every test needs the one shared QApplication before any widget is made.
  void SetUp() override { test::gui_application(); }
};

TEST_F(Dialogs, ConfirmIsTrueOnlyForTheAcceptingButton) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    bool confirmed;
  };
  // Only a click on the accepting button confirms. Return presses the default button, which is
  // Cancel, and Escape and closing the frame also count as a refusal.
  const Case cases[] = {
      {"enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
      {"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"window frame", [](QMessageBox& box) { box.close(); }, false},
      {"cancel", [](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); }, false},
      {"accept", [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is scheduled before confirm() starts its modal loop, and that loop then runs it.
    when_shown(c.answer);
    EXPECT_EQ(confirm(nullptr, "Installation bestätigen", "Tavimor installieren?",
                      "Jetzt installieren", "Abbrechen"),
              c.confirmed);
  }
}

TEST_F(Dialogs, ConfirmationBoxNamesItsButtonsAndMakesCancelTheDefault) {
  std::unique_ptr<QMessageBox> box(
      confirmation_box(nullptr, "Confirm update", "Install?", "Install update", "Cancel"));
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  QAbstractButton* cancel = box->button(QMessageBox::Cancel);
  EXPECT_EQ(ok->text(), "Install update");
  EXPECT_EQ(ok->objectName(), "confirm");
  EXPECT_EQ(cancel->text(), "Cancel");
  // Cancel is both the default and the escape button, so Return and Escape both land on the
  // refusing answer.
  EXPECT_EQ(box->defaultButton(), cancel);
  EXPECT_EQ(box->escapeButton(), cancel);
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->buttons().size(), 2);
  // The name-specific rule reaches the accepting button: filled in the accent colour.
  box->show();
  // Colours are read only after show(), once the style sheet has been applied. The object name
  // "confirm" selects the QPushButton#confirm rule of MESSAGE_BOX_STYLE.
  EXPECT_EQ(ok->palette().color(QPalette::Button), QColor("#087f70"));
  EXPECT_EQ(cancel->palette().color(QPalette::Button), QColor("#ffffff"));
}

TEST_F(Dialogs, MarkupInAMessageIsShownLiterally) {
  // Tags, a raw ampersand and an already escaped entity would all change under rich text. Under
  // PlainText the label keeps the string character for character.
  const QString text = "<b>Uhr</b> & <a href='x'>Link</a> &amp;";
  std::unique_ptr<QMessageBox> box(message_box(nullptr, "Tavimor", text));
  box->show();
  // qt_msgbox_label is the object name Qt gives the text label inside a QMessageBox.
  auto* label = box->findChild<QLabel*>("qt_msgbox_label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), text);
}

TEST_F(Dialogs, ParentlessBoxKeepsTheLightLookUnderADarkTheme) {
  // The application palette is saved and put back at the end so the dark palette does not reach
  // later tests.
  const QPalette before = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor("#202020"));
  dark.setColor(QPalette::WindowText, QColor("#eeeeee"));
  QApplication::setPalette(dark);
  std::unique_ptr<QMessageBox> box(message_box(nullptr, "Tavimor", "text", QMessageBox::Critical));
  box->show();
  // A parentless box inherits no colours from a parent window, so these colours must come from the
  // box's own palette, whatever the application palette holds.
  EXPECT_EQ(box->palette().color(QPalette::Window), QColor("#f5f8f6"));
  EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor("#253431"));
  EXPECT_EQ(box->palette().color(QPalette::Highlight), QColor("#087f70"));
  EXPECT_EQ(box->styleSheet(), MESSAGE_BOX_STYLE);
  EXPECT_EQ(box->parentWidget(), nullptr);
  EXPECT_EQ(box->windowTitle(), "Tavimor");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  QApplication::setPalette(before);
}

TEST_F(Dialogs, MessageBoxStyleRulesStandInTheirOrder) {
  // The whole string is pinned, so editing or reordering any rule fails here. The button rules run
  // from the general rule to the confirm variant and then the focus variant.
  EXPECT_STREQ(MESSAGE_BOX_STYLE,
               "QMessageBox{background:#f5f8f6} "
               "QLabel{color:#253431;background:transparent;font-size:14px} "
               "QPushButton{color:#253431;background:#fff;border:1px solid #91aaa0;"
               "border-radius:6px;padding:10px 16px;min-width:80px} "
               "QPushButton#confirm{color:#fff;background:#087f70;border:1px solid #087f70;"
               "font-weight:600} "
               "QPushButton:focus{border:2px solid #253431}");
}

TEST_F(Dialogs, InformReturnsOnceClosedAndTheBoxGoesAway) {
  // A QPointer becomes null once its object is deleted, which is how this test sees the box go
  // away.
  QPointer<QMessageBox> shown;
  when_shown([&](QMessageBox& box) {
    shown = &box;
    EXPECT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.text(), "Bitte warten.");
    box.button(QMessageBox::Ok)->click();
  });
  inform(nullptr, "Tavimor", "Bitte warten.");
  ASSERT_FALSE(shown.isNull());
  // Deferred deletions run only when these events are processed. Sending them now lets the check
  // see a box that was scheduled for deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace tavimor::desktop
