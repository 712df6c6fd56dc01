#pragma once

// What the desktop tells about the look and the text: dark mode and a forced colour scheme
// (libadwaita's style manager), the text scale (GTK's font resolution), text measured with Pango
// and the font families of Pango's default font map. The toolkit hooks of these live here.
namespace zub::gtk {

// The text scale of a "gtk-xft-dpi" value (dots per inch × 1024): the resolution over 96, with 96
// dots per inch when the value is below 1.
double text_scale_from_dpi_setting(int xft_dpi);

}
