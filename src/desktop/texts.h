// The window's fixed texts that are not tied to one widget: German first, English second.
#pragma once

#include <string_view>

namespace tavimor::desktop {

struct TextPair {
  const char* de;
  const char* en;
};

namespace texts {

inline constexpr TextPair HEADING{"Deine TC002. Einfach eingerichtet.",
                                  "Your TC002. Easy to set up."};
inline constexpr TextPair INTRO{"Wir finden deine Uhr und begleiten dich bis zur Owlet-Verbindung.",
                                "We find your clock and guide you through connecting Owlet."};
inline constexpr TextPair STEPS{
    "1  Uhr finden     →     2  Installieren     →     3  Owlet einrichten",
    "1  Find clock     →     2  Install     →     3  Set up Owlet"};

inline constexpr TextPair SEARCHING{"Suche Uhren im Heimnetz …",
                                    "Searching for clocks on your home network …"};
// Arguments: addresses done, addresses in total, clocks found.
inline constexpr TextPair SCAN_PROGRESS{
    "Prüfe Heimnetz: %1/%2 Adressen · %3 Uhr(en) gefunden.",
    "Checking home network: %1/%2 addresses · %3 clock(s) found."};
// Argument: the number of clocks listed.
inline constexpr TextPair CLOCKS_FOUND{"%1 Uhr(en) gefunden. Wähle deine Uhr aus.",
                                       "%1 clock(s) found. Select your clock."};
inline constexpr TextPair NO_CLOCK{
    "Keine Uhr gefunden. Prüfe WLAN, Gastnetz und die lokale Netzwerkfreigabe.",
    "No clock found. Check Wi-Fi, guest-network isolation and local-network permission."};
inline constexpr TextPair INVALID_ADDRESS{"Bitte eine gültige lokale IP-Adresse eingeben.",
                                          "Enter a valid local IP address."};
inline constexpr TextPair OPEN_ACCOUNT{"Owlet einrichten oder die bestehende Verbindung prüfen.",
                                       "Set up Owlet or check the existing connection."};
inline constexpr TextPair BUSY_CLOSE{"Bitte den laufenden Installationsschritt abwarten.",
                                     "Please wait for the active installation step to finish."};

// Shown before any window exists, so in English only; the product's site and "." follow.
inline constexpr char PACKAGE_DAMAGED[] =
    "The installer package could not be verified. Please download it again from ";

}  // namespace texts

// The status text for a failed job's identifier; every unknown identifier gets the general text.
TextPair error_text(std::string_view identifier);

}  // namespace tavimor::desktop
