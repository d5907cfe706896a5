// The images the toolkit's own theme draws its check marks and radio
// bullets with. GTK's built-in theme names an SVG first and the same
// picture as a PNG second, so a checked box on the first frame would load
// the SVG library (librsvg with libxml2 and ICU, some 6 MiB) before the
// program has drawn anything. Under that theme the PNGs are taken at once;
// the SVG library then loads only when an SVG is drawn. Other themes keep
// their own images.
#pragma once

// Once the toolkit runs, before the first window is shown.
void PreferThemeBitmaps();
