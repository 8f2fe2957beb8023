/*
 * Maps a failed job's error identifier to its German and English status text; three identifiers
 * have their own text, and any other gets the general text.
 */
#include "desktop/texts.h"

namespace tavimor::desktop {

TextPair error_text(std::string_view identifier) {
  if (identifier == "web_password_required") {
    return {"Bitte das Web-Passwort der Uhr eingeben.", "Enter the clock’s web password."};
  }
  if (identifier == "invalid_email") {
    return {"Bitte die Owlet-E-Mail prüfen.", "Check the Owlet email address."};
  }
  if (identifier == "invalid_password") {
    return {"Bitte das Owlet-Passwort eingeben.", "Enter your Owlet password."};
  }
  return {"Das hat nicht geklappt. Prüfe Verbindung und Eingaben.",
          "That did not work. Check the connection and your entries."};
}

}  // namespace tavimor::desktop
