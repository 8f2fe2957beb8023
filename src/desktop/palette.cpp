/*
 * Builds the light palette from a fixed table of role and colour pairs, applied to every colour
 * group, so active, inactive and disabled widgets share these colours.
 */
#include "desktop/palette.h"

#include <utility>

namespace tavimor::desktop {

QPalette light_palette() {
  QPalette palette;
  const std::pair<QPalette::ColorRole, const char*> roles[] = {
      {QPalette::Window, "#f5f8f6"},
      {QPalette::WindowText, "#253431"},
      {QPalette::Base, "#ffffff"},
      {QPalette::AlternateBase, "#e7f1eb"},
      {QPalette::Text, "#253431"},
      {QPalette::Button, "#ffffff"},
      {QPalette::ButtonText, "#253431"},
      {QPalette::Highlight, "#087f70"},
      {QPalette::HighlightedText, "#ffffff"},
  };
  for (const auto& [role, colour] : roles) palette.setColor(QPalette::All, role, QColor(colour));
  return palette;
}

}  // namespace tavimor::desktop
