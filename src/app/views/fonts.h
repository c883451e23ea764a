#pragma once

// Registers the embedded Comfortaa, Merriweather (the reader's) and Material Icons fonts and makes Comfortaa
// the application's default font. Call it after the QGuiApplication exists and
// before the first QML engine loads, so every view and control picks it up.
void loadVeluntFonts();
