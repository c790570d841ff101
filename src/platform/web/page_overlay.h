// The sync overlay on the page: drawn by the page over the picture from the state that
// the overlay module keeps, once per picture, and cleared when hidden.
#pragma once

void DrawPageOverlay();
