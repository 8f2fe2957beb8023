/*
 * Builds the Qt style sheets for the wizard window. window_style returns fixed rules for the
 * window, for labels picked out by object name, and for check boxes, buttons, inputs, lists and
 * the progress bar. check_box_style adds indicator rules whose checked state draws the given icon
 * file.
 */
#include "desktop/wizard_style.h"

#include <QDir>
#include <QFileInfo>

namespace tavimor::desktop {

QString window_style() {
  // Rules are joined by single spaces. The disabled rule also names QPushButton#primary:disabled
  // because the id selector is more specific than plain :disabled and would otherwise keep the
  // primary colours on a disabled button.
  return "QMainWindow,QDialog{background:#f5f8f6} "
         "QWidget{font-size:14px;color:#253431} "
         "QLabel#brand{font-size:29px;font-weight:700;color:#087f70} "
         "QLabel#heading{font-size:28px;font-weight:700} "
         "QLabel#steps{font-size:13px;color:#087f70} "
         "QLabel#muted{color:#687c74;font-size:12px} "
         "QWidget#requirements{background:#fff;border:1px solid #9dc6b8;border-radius:8px} "
         "QLabel#requirementTitle{font-weight:600;color:#075f54} "
         "QCheckBox{spacing:10px;min-height:30px;font-weight:600} "
         "QCheckBox::indicator{width:22px;height:22px} "
         "QPushButton{padding:12px 18px;border:1px solid #b9cfc4;border-radius:7px;"
         "background:#fff} "
         "QPushButton#primary{background:#087f70;color:white;font-weight:600;border:0} "
         "QPushButton:disabled,QPushButton#primary:disabled{color:#596b62;background:#dfe7e2;"
         "border:1px solid #c2d0c8} "
         "QLineEdit,QComboBox,QListWidget{background:#fff;border:1px solid #c9d8d0;"
         "border-radius:6px;padding:9px} "
         "QListWidget::item{padding:12px} "
         "QListWidget::item:selected{background:#d7eee3;color:#174437} "
         "QProgressBar{max-height:6px;border:0;background:#dce7e0} "
         "QProgressBar::chunk{background:#087f70}";
}

QString check_box_style(const std::filesystem::path& icon) {
  // The path is made absolute so the url does not depend on the working directory, and it is given
  // '/' separators, the form Qt uses in paths.
  const QString path = QDir::fromNativeSeparators(
      QFileInfo(QString::fromStdString(icon.string())).absoluteFilePath());
  // The url is quoted so that a path containing spaces or parentheses stays one url.
  return "QCheckBox::indicator{background:#fff;border:2px solid #6b8378;border-radius:4px} "
         "QCheckBox::indicator:checked{background:#087f70;border-color:#087f70;image:url(\"" +
         path +
         "\")} "
         "QCheckBox::indicator:hover{border-color:#253431}";
}

}  // namespace tavimor::desktop
