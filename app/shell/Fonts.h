#pragma once

// Registers the eight embedded Nunito weights and makes Nunito the application font.
// Without every weight registered, bold and regular texts would draw alike.
// Returns false if a font file could not be loaded.
bool RegisterFonts();
